// Pointer input: moves drive the hover pass over the hot areas, presses choose popup items or
// reach the host's OnPointer with the objects hit pixel-exactly, releases only clear their
// button. Nothing here draws; what the callbacks change shows in the next frame.
//
// Host callbacks may create or kill controls, objects, popups and the canvas itself: each walk
// reads its rows afresh by index and stops once the canvas was killed.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "canvas/TVideoForm.h"
#include "platform/Checked.h"
#include "platform/Platform.h"

namespace kobu {

namespace {

constexpr int32_t kTopHitLayer = 10;  // layers above hold popups, hints and the floating text

// The press flags handed to OnPointer; the button that causes the press counts as down.
int32_t PressFlags(MouseButton button, int32_t shift) {
  int32_t flags = 0;
  if ((shift & (ssShift | ssLeft)) || button == MouseButton::Left) flags |= pfShiftOrLeft;
  if ((shift & (ssAlt | ssRight)) || button == MouseButton::Right) flags |= pfAltOrRight;
  if ((shift & (ssCtrl | ssMiddle)) || button == MouseButton::Middle) flags |= pfCtrlOrMiddle;
  if (shift & ssDouble) flags |= pfDouble;
  return flags;
}

// Bounds are right- and bottom-exclusive here as everywhere, so of two areas side by side
// only one is under the pointer.
bool AreaHolds(const TVideoForm& form, const TControlRow& row, const Point& p) {
  if (!row.Bounds.Contains(p.X, p.Y)) return false;
  return !(form.ViewOutline && form.ViewOutline->Contains(p.X, p.Y));
}

bool HasHandler(const TControlRow& row) {
  return row.Info.Kind == ckHotArea && (row.Info.EngineHandler || row.Info.Handler != nullptr);
}

void CallAreaHandler(TVideoForm& form, int32_t id, int32_t flags, bool withPosition) {
  const TControlRow& row = form.Controls.Rows[id];
  if (row.Info.EngineHandler) {
    form.ButtonAreaHandler(id, flags);
    return;
  }
  // The position is valid only during the call; a copy keeps the canvas's own out of reach.
  const int32_t position[2] = {form.PointerPos.X, form.PointerPos.Y};
  row.Info.Handler(form.Handle, id, flags, withPosition ? position : nullptr, row.Info.UserData);
}

// Each edge is asked in turn; a far edge that is no number fails the press, for the window to
// show.
bool InsideView(const TVideoForm& form, int32_t x, int32_t y) {
  if (form.ViewOutline) return form.ViewOutline->Contains(form.PointerPos.X, form.PointerPos.Y);
  const Point& origin = form.ViewOrigin;
  return origin.X <= x && x < CheckedAdd(origin.X, form.ViewSize.Width) && origin.Y <= y &&
         y < CheckedAdd(origin.Y, form.ViewSize.Height);
}

// A press on a menu: the popup's callback gets the chosen item; a result of 1 closes the popup
// when its row still holds the popup that was chosen from.
void ChoosePopupItem(TVideoForm& form, int32_t tracked, int32_t x, int32_t y) {
  const int32_t p = static_cast<int32_t>(static_cast<uint32_t>(tracked) >> 16);
  const int32_t itemId = tracked & 0xFFFF;
  if (itemId <= 0 || p < 1 || p > kPopupCount) return;
  const TPopupRow& popup = form.Popups.Rows[p];
  if (!popup.InUse() || popup.Callback == nullptr) return;
  for (const PopupItem& item : popup.Items) {
    if (item.Id != itemId) continue;
    const uint64_t serial = popup.Serial;
    const TPopupProc callback = popup.Callback;
    const int32_t result =
        callback(form.Handle, p, itemId, x, y, form.PointerButtons, item.Checked ^ 1, popup.UserData);
    if (result == 1 && !form.Killed && form.Popups.Rows[p].InUse() && form.Popups.Rows[p].Serial == serial)
      form.ClosePopup(p);
    return;
  }
}

// Closes the open menus, highest index first; hints and markers stay.
void CloseMenus(TVideoForm& form) {
  for (int32_t p = std::min(form.Popups.PopupCount, kPopupCount); p >= 1; --p) {
    const TPopupRow& popup = form.Popups.Rows[p];
    if (!popup.InUse() || !popup.IsMenu() || popup.Closing) continue;
    form.ClosePopup(p);
    if (form.Killed) return;
  }
}

// Whether object n is a clickable object of the layer whose frame shown is not transparent at
// the workspace point (x, y). The key colour is the one the frame is drawn with, its own
// bottom-left pixel: with the strip's, a hole of another frame would hit and a solid pixel of
// the strip's key colour would not.
bool HitsObject(const TVideoForm& form, int32_t n, int32_t layer, int32_t x, int32_t y) {
  if (!form.Objects.IsLive(n)) return false;
  const TObjectRow& row = form.Objects.Row(n);
  if (row.Layer != layer || !row.Clickable || !row.Picture) return false;
  const int64_t dx = int64_t{x} - row.X;
  const int64_t dy = int64_t{y} - row.Y;
  if (dx < 0 || dx >= row.Width || dy < 0 || dy >= row.Height) return false;
  // A column past 32 bits fails the press as any overflow does, for the window to show.
  const int32_t frameLeft = CheckedMul(row.Frame, row.Width);
  const int32_t px = CheckedAdd(frameLeft, static_cast<int32_t>(dx));
  return !row.Picture->HasColourOf(frameLeft, row.Height - 1, px, static_cast<int32_t>(dy));
}

// OnPointer once for each layer from 10 down to 0 with a hit object (the lowest index of the
// layer), or once with object 0 when none is hit.
void ReportPress(TVideoForm& form, int32_t x, int32_t y, int32_t flags) {
  bool hit = false;
  for (int32_t layer = kTopHitLayer; layer >= 0; --layer) {
    for (int32_t n = 1; n <= form.Objects.HighestObject; ++n) {
      if (!HitsObject(form, n, layer, x, y)) continue;
      if (form.OnPointer == nullptr) return;
      form.OnPointer(form.Handle, x, y, flags, n, form.UserData);
      if (form.Killed) return;
      hit = true;
      break;
    }
  }
  if (!hit && form.OnPointer != nullptr) form.OnPointer(form.Handle, x, y, flags, 0, form.UserData);
}

}  // namespace

void TVideoForm::FormMouseMove(int32_t /*shift*/, int32_t x, int32_t y) {
  PointerPos = {x, y};
  HoverControls();
  RedrawFlags &= ~uint32_t{rfPointerRested};
}

void TVideoForm::FormMouseDown(MouseButton button, int32_t shift, int32_t x, int32_t y) {
  PointerButtons = 0;
  if (button == MouseButton::Left) PointerButtons = hfLeftButton;
  if (button == MouseButton::Right) PointerButtons = hfRightButton;
  UnseenPressButtons = PointerButtons;
  UnseenPressPos = PointerPos;

  const int32_t tracked = TrackPopups();
  if (Killed) return;
  if (tracked != 0) {
    ChoosePopupItem(*this, tracked, x, y);
    return;
  }
  if (!InsideView(*this, x, y)) return;
  CloseMenus(*this);
  if (Killed || OnPointer == nullptr) return;
  // A workspace point past 32 bits fails the press, for the window to show.
  const int32_t workspaceX = CheckedSub(x, ScreenShift.X);
  const int32_t workspaceY = CheckedSub(y, ScreenShift.Y);
  ReportPress(*this, workspaceX, workspaceY, PressFlags(button, shift));
}

void TVideoForm::FormMouseUp(MouseButton button, int32_t /*shift*/, int32_t /*x*/, int32_t /*y*/) {
  if (button == MouseButton::Left) PointerButtons &= ~int32_t{hfLeftButton};
  if (button == MouseButton::Right) PointerButtons &= ~int32_t{hfRightButton};
}

void TVideoForm::HoverControls() {
  // An unseen press is news to this pass only, also when the window is in the background, and
  // only to the areas it was made on: an area the pointer reaches after the release was never
  // pressed.
  const int32_t unseen = std::exchange(UnseenPressButtons, 0);
  if (!IsForegroundWindow(GetWindow())) return;
  for (int32_t id = 1; id <= std::min(Controls.HighestControl, kControlCount); ++id) {
    TControlRow& row = Controls.Rows[id];
    if (row.Id == 0 || !HasHandler(row)) continue;
    const int32_t buttons =
        PointerButtons | (unseen != 0 && AreaHolds(*this, row, UnseenPressPos) ? unseen : 0);
    if (AreaHolds(*this, row, PointerPos)) {
      // Marked before the call: a handler that kills its area and makes another in the row
      // leaves the new area unmarked, and it is never told of a leave it was not over for.
      row.PointerOver = 1;
      CallAreaHandler(*this, id, buttons | hfOver, true);
    } else if (row.PointerOver) {
      row.PointerOver = 0;
      CallAreaHandler(*this, id, buttons | hfGone, false);
    } else {
      continue;
    }
    if (Killed) return;
  }
}

}  // namespace kobu
