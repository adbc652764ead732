// The object table's promises: rows above HighestObject are free and the row at it is not;
// every live object lies exactly once in the list of its own layer; each list is ordered by
// Y + Baseline; an empty layer is clean; overlap lists name live objects only, without
// duplicates, symmetrically, and exactly the objects whose boxes share a pixel. Beside them:
// hints and markers and the objects they belong to name each other, and control rows hold
// their own ids.
#include "TableInvariants.h"

#include <algorithm>
#include <vector>

#include "FuzzHost.h"
#include "engine/Boundary.h"

namespace kobu::fuzz {

namespace {

// Runs first in CheckCanvasTables because the later object checks use HighestObject as their loop
// limit and index Rows with it, so it must be shown to lie within the table before they do.
void CheckRowsAndHighest(const ObjectTable& table) {
  Require(!table.Rows.empty() && !table.Rows[0].InUse, "row 0 of the object table is in use");
  Require(table.HighestObject >= 0 && table.HighestObject <= table.ObjectCapacity(),
          "HighestObject lies outside the object table");
  // 0 is the value for a table without objects. It is exempt here because row 0 must stay free.
  Require(table.HighestObject == 0 || table.Rows[table.HighestObject].InUse,
          "the row at HighestObject is free");
  for (int32_t n = table.HighestObject + 1; n <= table.ObjectCapacity(); ++n)
    Require(!table.Rows[n].InUse, "a row above HighestObject is in use");
  // Free rows may also lie below HighestObject, as holes between live ones, so this pass covers
  // the whole capacity and not just the tail.
  for (int32_t n = 1; n <= table.ObjectCapacity(); ++n) {
    const TObjectRow& row = table.Rows[n];
    if (row.InUse) continue;
    Require(row.Overlaps.empty() && !row.Picture, "a free row still holds an overlap list or a picture");
  }
}

void CheckLayers(const ObjectTable& table) {
  // One counter per row, indexed by object number and kept across all layers, so that the last
  // loop can tell a lost object (0) from one listed twice (2).
  std::vector<int32_t> listed(table.Rows.size(), 0);
  for (int32_t layer = 0; layer < kLayerCount; ++layer) {
    const TLayerRow& row = table.Layers[layer];
    // The rule runs one way only: a layer with objects may be dirty or clean.
    Require(!row.Objects.empty() || !row.Dirty, "an empty layer is marked dirty");
    // Objects by Y + Baseline, then the menus over them by their popup row.
    int64_t previousKey = INT64_MIN;
    // 0 means no menu has been met yet in this layer. Ranks 0, 0, 2, 5 pass; 0, 2, 0 fails because
    // a plain object follows a menu, and 2, 2 fails because menu ranks must rise strictly.
    int32_t previousRank = 0;
    for (int32_t n : row.Objects) {
      // Must come before the row is read and before listed is indexed, since both use n from the
      // list.
      Require(table.IsLive(n), "a layer lists a dead object");
      const TObjectRow& object = table.Row(n);
      Require(object.Layer == layer, "an object is listed in a layer that is not its own");
      if (object.StackRank != 0) {
        Require(object.StackRank > previousRank, "the menus of a layer are not stacked by their popup row");
        previousRank = object.StackRank;
      } else {
        Require(previousRank == 0, "an object lies over a menu of its layer");
        // Y is widened before the addition, so a sum beyond the 32-bit range keeps its true order
        // instead of overflowing. Equal keys are allowed, in either order.
        const int64_t key = int64_t{object.Y} + object.Baseline;
        Require(key >= previousKey, "a layer is not ordered by Y + Baseline");
        previousKey = key;
      }
      ++listed[n];
    }
  }
  // Stopping at HighestObject is enough, because CheckRowsAndHighest has already required the rows
  // above it to be free.
  for (int32_t n = 1; n <= table.HighestObject; ++n)
    if (table.Rows[n].InUse)
      Require(listed[n] == 1, "a live object is not listed exactly once in the layers");
}

bool Lists(const TObjectRow& row, int32_t n) {
  return std::find(row.Overlaps.begin(), row.Overlaps.end(), n) != row.Overlaps.end();
}

// Goes over ordered pairs, so each pair of live objects is tested from both sides. The cost grows
// at least with the square of HighestObject.
void CheckOverlaps(const ObjectTable& table) {
  for (int32_t a = 1; a <= table.HighestObject; ++a) {
    if (!table.Rows[a].InUse) continue;
    const TObjectRow& row = table.Rows[a];
    // Sorting a copy brings equal numbers together for adjacent_find: 4, 2, 4 becomes 2, 4, 4, and
    // the two 4s are found.
    std::vector<int32_t> sorted = row.Overlaps;
    std::sort(sorted.begin(), sorted.end());
    Require(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end(),
            "an overlap list holds a duplicate");
    for (int32_t b : row.Overlaps) {
      Require(b != a, "an object lists itself as overlapping");
      Require(table.IsLive(b), "an overlap list names a dead object");
      Require(Lists(table.Row(b), a), "an overlap is listed on one side only");
    }
    for (int32_t b = 1; b <= table.HighestObject; ++b) {
      if (b == a || !table.Rows[b].InUse) continue;
      // The lists are compared with boxes computed afresh, so a missing entry fails as well as a
      // stale one. Layers play no part: objects in different layers count as overlapping too.
      const bool overlap = BoxesOverlap(ObjectBox(row), ObjectBox(table.Rows[b]));
      Require(overlap == Lists(row, b), "an overlap list differs from the objects that share pixels");
    }
  }
}

// Popups and the floating text are shown through objects of the canvas's own.
void CheckEngineObjects(const TVideoForm& canvas) {
  const ObjectTable& table = canvas.Objects;
  for (int32_t p = 1; p <= kPopupCount; ++p) {
    const TPopupRow& popup = canvas.Popups.Rows[p];
    // A popup in use may have no object, which ObjectIndex 0 stands for.
    if (!popup.InUse() || popup.ObjectIndex == 0) continue;
    Require(table.IsLive(popup.ObjectIndex) && table.Row(popup.ObjectIndex).EngineOwned,
            "a popup is shown through an object that is dead or the host's");
  }
  const int32_t text = canvas.Text.TextObject;
  if (text != 0)
    Require(table.IsLive(text) && table.Row(text).EngineOwned,
            "the floating text is shown through an object that is dead or the host's");
  Require(canvas.Text.TextCount >= 0 && canvas.Text.TextCount <= kMaxTextLines,
          "the floating-text queue holds more lines than it has places");
}

// An object's hint and marker are popups that name it as their owner, and the other way round.
void CheckHintsAndMarkers(const TVideoForm& canvas) {
  const ObjectTable& table = canvas.Objects;
  const PopupTable& popups = canvas.Popups;
  for (int32_t n = 1; n <= table.HighestObject; ++n) {
    const TObjectRow& row = table.Rows[n];
    if (!row.InUse) continue;
    // This loop goes from object to popup; the one further down goes from popup to object. Both
    // are needed, since a popup whose owner has died cannot be reached from any live row.
    for (const int32_t p : {row.HintPopup, row.MarkerPopup}) {
      if (p == 0) continue;
      // The range test stands before the row access, so a bad popup number is never used as an
      // index.
      Require(p >= 1 && p <= kPopupCount && popups.Rows[p].InUse(),
              "an object names a popup that is not there");
      const TPopupRow& popup = popups.Rows[p];
      // Comparing p with HintPopup tells which of the two fields it came from. With HintPopup 3
      // and MarkerPopup 5, p = 5 is not the hint, so popup 5 must have n as its MarkerOwner.
      Require(p == row.HintPopup ? popup.HintOwner == n : popup.MarkerOwner == n,
              "an object's hint or marker belongs to another object");
    }
  }
  // Maps an object number to the popup shown through it, 0 for none, so a second popup claiming
  // the same object finds the slot taken.
  std::vector<int32_t> shownBy(table.Rows.size(), 0);
  for (int32_t p = 1; p <= kPopupCount; ++p) {
    const TPopupRow& popup = popups.Rows[p];
    if (!popup.InUse()) continue;
    if (popup.HintOwner != 0)
      Require(table.IsLive(popup.HintOwner) && table.Row(popup.HintOwner).HintPopup == p,
              "a hint outlives its object or is not its object's hint");
    if (popup.MarkerOwner != 0)
      Require(table.IsLive(popup.MarkerOwner) && table.Row(popup.MarkerOwner).MarkerPopup == p,
              "a marker outlives its object or is not its object's marker");
    // Index 0 is left out because several popups may be without an object; the upper bound keeps
    // the access inside shownBy.
    if (popup.ObjectIndex > 0 && popup.ObjectIndex < static_cast<int32_t>(shownBy.size())) {
      Require(shownBy[popup.ObjectIndex] == 0, "two popups are shown through one object");
      shownBy[popup.ObjectIndex] = p;
    }
  }
}

void CheckControls(const ControlTable& controls) {
  for (int32_t id = 1; id <= kControlCount; ++id) {
    const TControlRow& row = controls.Rows[id];
    Require(row.Id == 0 || row.Id == id, "a control row holds another id than its own");
    // Unlike HighestObject, HighestControl is only an upper bound here: the row at it may be
    // empty.
    if (row.Id != 0) Require(id <= controls.HighestControl, "a control lies above HighestControl");
  }
}

}  // namespace

void CheckCanvasTables(const TVideoForm& canvas) {
  CheckRowsAndHighest(canvas.Objects);
  CheckLayers(canvas.Objects);
  CheckOverlaps(canvas.Objects);
  CheckEngineObjects(canvas);
  CheckHintsAndMarkers(canvas);
  CheckControls(canvas.Controls);
}

// Call it between engine calls, as every canvas found must have a CallDepth of 0. Handles may
// include canvases that are already gone; these are skipped, while the current canvas must be
// either 0 or one that can still be found.
void CheckEngine(const KobuCanvas* handles, size_t count) {
  const KobuCanvas current = Engine().CurrentCanvas;
  Require(current == 0 || FindCanvas(current) != nullptr, "the current canvas is dead");
  for (size_t i = 0; i < count; ++i) {
    const TVideoForm* canvas = FindCanvas(handles[i]);
    if (canvas == nullptr) continue;
    Require(canvas->CallDepth == 0 && !canvas->Killed, "a canvas is left inside an engine call");
    CheckCanvasTables(*canvas);
  }
}

}  // namespace kobu::fuzz
