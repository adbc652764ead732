// Popup menus and the popups of objects: building a popup's picture once, one frame per
// state, showing it through an engine-owned scene object, tracking the pointer over menus
// (highlight and item cursor), closing with the closing notice, and keeping menus in their
// place in the view when the workspace scrolls.
//
// Picture of a popup with n items, every row h pixels high (the font's cell):
//
//   frame 0        frame 1        ...  frame n
//   +---------+.   +---------+.        +---------+.    each frame W wide; its last column
//   | item 1  |.   |#item 1##|.        | item 1  |.    and everything outside the rounded
//   | item 2  |.   | item 2  |.        | item 2  |.    panel hold the key colour, so that
//   +---------+.   +---------+.        +---------+.    the frame's bottom-left pixel keys it
//
// Frame i highlights item i; the frames of items that cannot be chosen stay key colour.
#include <algorithm>
#include <limits>

#include "canvas/TVideoForm.h"
#include "engine/EngineError.h"
#include "platform/Checked.h"
#include "platform/Surface.h"

namespace kobu {

namespace {

constexpr Pixel kPopupKeyColour = MakePixel(0, 0, 1);
constexpr int32_t kTextLeft = 10;            // the text's left edge inside a frame
constexpr int32_t kRowsTop = 2;              // the first row's top inside the picture
constexpr int32_t kPanelCorner = 7;          // corner ellipses of the panel
constexpr int32_t kMaxChoosableId = 0xFFFF;  // the tracking carries ids in 16 bits

bool IsChoosable(const PopupItem& item) {
  return item.Separator == 0 && item.Disabled == 0;
}

// The id a choice reports: only 1..65535 can be chosen, anything else counts as 0.
int32_t ChoosableId(const PopupItem& item) {
  return (item.Id >= 1 && item.Id <= kMaxChoosableId) ? item.Id : 0;
}

// The sizes a popup's picture is drawn with.
struct PopupLayout {
  int32_t FrameWidth = 0;  // W
  int32_t Height = 0;      // H
  int32_t RowHeight = 0;   // h: the last item's text height, taken for every row
};

PopupLayout MeasurePopup(const std::vector<PopupItem>& items, Surface& surface) {
  int32_t widest = 0;
  int32_t heights = 0;
  int32_t last = 0;
  for (const PopupItem& item : items) {
    const Size extent = surface.TextExtent(item.Text);
    widest = std::max(widest, extent.Width);
    heights = CheckedAdd(heights, extent.Height);
    last = extent.Height;
  }
  return {CheckedAdd(widest, 17), CheckedAdd(heights, 4), last};
}

// Draws onto the picture surface; every drawing of one popup goes through it.
class PopupPainter {
 public:
  PopupPainter(TVideoForm& form, Surface& surface, const std::vector<PopupItem>& items,
               const PopupLayout& layout)
      : form_(form), surface_(surface), items_(items), layout_(layout) {}

  void FillWithKey(int32_t width) {
    surface_.SetBrushColour(kPopupKeyColour);
    surface_.FillRect({0, 0, width, layout_.Height});
  }

  // Frame k plain: the rounded panel with every item on it.
  void DrawPopupFrame(int32_t k) {
    const int32_t x0 = k * layout_.FrameWidth;
    const int32_t w = layout_.FrameWidth;
    surface_.SetBrushColour(kPopupKeyColour);
    surface_.FillRect({x0, 0, x0 + w - 1, layout_.Height});
    surface_.SetBrushColour(form_.PopupLightColour);
    surface_.SetPenColour(form_.PopupDarkColour);
    surface_.RoundRect({x0, 0, x0 + w - 1, layout_.Height}, kPanelCorner, kPanelCorner);
    for (int32_t i = 1; i <= static_cast<int32_t>(items_.size()); ++i) DrawItem(x0, i);
  }

  // Frame i again, with item i on the highlight bar: the bar spans the item's row.
  void DrawHighlightedFrame(int32_t i) {
    DrawPopupFrame(i);
    const int32_t x0 = i * layout_.FrameWidth;
    const int32_t h = layout_.RowHeight;
    surface_.SetBrushColour(form_.PopupDarkColour);
    surface_.SetPenColour(form_.PopupDarkColour);
    surface_.Rectangle({x0, (i - 1) * h + kRowsTop, x0 + layout_.FrameWidth - 1, i * h + kRowsTop});
    const PopupItem& item = items_[i - 1];
    if (item.Checked != 0) DrawCheckMark(x0, i, form_.PopupLightColour);
    DrawText(x0, i, form_.PopupLightColour);
  }

 private:
  int32_t RowTop(int32_t i) const { return (i - 1) * layout_.RowHeight + kRowsTop; }

  void DrawItem(int32_t x0, int32_t i) {
    const PopupItem& item = items_[i - 1];
    if (item.Checked != 0) DrawCheckMark(x0, i, form_.PopupDarkColour);
    if (item.Separator != 0) {
      // The rule stays inside the panel: the frame's last column keeps the key colour and
      // the next frame is left alone.
      const int32_t y = (i - 1) * layout_.RowHeight + 1 + layout_.RowHeight / 2;
      surface_.SetPenColour(form_.PopupDarkColour);
      surface_.Line(x0, y, x0 + layout_.FrameWidth - 2, y);
      return;
    }
    DrawText(x0, i, item.Disabled != 0 ? form_.PopupDisabledColour : form_.PopupDarkColour);
  }

  void DrawCheckMark(int32_t x0, int32_t i, Pixel colour) {
    const int32_t t = RowTop(i);
    const int32_t h = layout_.RowHeight;
    surface_.SetPenColour(colour);
    surface_.Line(x0 + 3, t + h / 2, x0 + 5, i * h);
    surface_.Line(x0 + 5, i * h, x0 + 8, t + 1);
  }

  void DrawText(int32_t x0, int32_t i, Pixel colour) {
    surface_.SetTextBackgroundOpaque(false);
    surface_.SetFontColour(colour);
    surface_.TextOut(x0 + kTextLeft, RowTop(i), items_[i - 1].Text);
  }

  TVideoForm& form_;
  Surface& surface_;
  const std::vector<PopupItem>& items_;
  const PopupLayout& layout_;
};

// The highest free row at or below the count, else a new row above it; 0 when all are taken.
int32_t TakePopupRow(PopupTable& table) {
  for (int32_t p = std::min(table.PopupCount, kPopupCount); p >= 1; --p) {
    if (!table.Rows[p].InUse()) return p;
  }
  if (table.PopupCount >= kPopupCount) return 0;
  return ++table.PopupCount;
}

void LowerPopupCount(PopupTable& table) {
  while (table.PopupCount > 0 && !table.Rows[table.PopupCount].InUse()) --table.PopupCount;
}

void DrawPopupPicture(TVideoForm& form, TPopupRow& row, const PopupLayout& layout) {
  const int32_t frames = CheckedAdd(row.Count, 1);
  const int32_t width = CheckedMul(frames, layout.FrameWidth);
  CheckedArea(width, layout.Height);
  Bitmap& picture = row.Picture->Picture();
  picture.SetSize(width, layout.Height);
  Surface& surface = picture.Canvas();
  surface.RemoveClip();
  PopupPainter painter(form, surface, row.Items, layout);
  painter.FillWithKey(width);
  painter.DrawPopupFrame(0);
  for (int32_t i = 1; i <= row.Count; ++i) {
    if (IsChoosable(row.Items[i - 1])) painter.DrawHighlightedFrame(i);
  }
}

// The scene object that shows the popup, one pixel right of and below its view position.
// Menus stack by their popup index, the highest on top, as the tracking takes them.
void CreatePopupObject(TVideoForm& form, TPopupRow& row, int32_t p) {
  TObjectInfo info{};
  info.Flags = ofObject;
  info.X = CheckedAdd(CheckedAdd(form.WorkspaceOffset.X, row.X), 1);
  info.Y = CheckedAdd(CheckedAdd(form.WorkspaceOffset.Y, row.Y), 1);
  info.Width = row.Width;
  info.Height = row.Height;
  info.ImageId = kPrivateImageId.data();
  info.Layer = row.IsMenu() ? klMenuLayer : klObjectPopupLayer;
  row.ObjectIndex = form.CreateObject(info, /*engineOwned*/ true);
  if (row.IsMenu()) {
    form.Objects.Rows[row.ObjectIndex].StackRank = p;
    form.ResortInLayer(row.ObjectIndex);
  }
  auto* shown = dynamic_cast<TBitmap2Private*>(form.Objects.Rows[row.ObjectIndex].Picture.get());
  if (shown == nullptr) throw EngineError("a popup's object has no picture of its own");
  shown->AssignBitmap(row.Picture->Picture());
}

void FillPopupRow(PopupTable& table, TPopupRow& row, int32_t x, int32_t y,
                  const std::vector<PopupItem>& items, int32_t hintOwner, int32_t markerOwner,
                  TPopupProc callback, int32_t userData) {
  row = TPopupRow{};
  row.Items = items;
  row.Count = static_cast<int32_t>(items.size());
  row.X = x;
  row.Y = y;
  row.HintOwner = hintOwner;
  row.MarkerOwner = markerOwner;
  row.Callback = callback;
  row.UserData = userData;
  row.Serial = table.NextSerial++;
}

// A menu's rectangle in window coordinates contains P. The rectangle is taken whole first:
// an edge that is no number fails the tracking, wherever P lies.
bool MenuContains(const TVideoForm& form, const TPopupRow& row, Point pointer) {
  const int32_t left = CheckedAdd(form.ViewOrigin.X, row.X);
  const int32_t top = CheckedAdd(form.ViewOrigin.Y, row.Y);
  const Rect rect{left, top, CheckedAdd(left, row.Width), CheckedAdd(top, row.Height)};
  return rect.Contains(pointer.X, pointer.Y);
}

// The item under P: rows are measured from where they are drawn (2 pixels inside the
// picture, which stands 1 pixel inside the rectangle); the margins give the first and last.
int32_t RowUnderPointer(const TVideoForm& form, const TPopupRow& row, Point pointer) {
  const int64_t top = int64_t{form.ViewOrigin.Y} + row.Y + 1 + kRowsTop;
  const int64_t offset = pointer.Y - top;
  const int64_t pitch = std::max(row.RowHeight, 1);
  const int64_t r = (offset < 0 ? -1 : offset / pitch) + 1;
  return static_cast<int32_t>(std::clamp<int64_t>(r, 1, row.Count));
}

// Shows frame k of the popup's object; an object already showing it is left alone.
// The frame is shown again even when the menu shows it already: the menu is then restored and
// drawn again over whatever a control drew over it in the view. Not so in a frame that has just
// drawn every object: the restore would come after the objects pass, and the view, copied whole
// later in that frame, would show the background where the menu is until the next frame.
void ShowPopupFrame(TVideoForm& form, const TPopupRow& row, int32_t k, bool fullRedraw) {
  if (!form.Objects.IsLive(row.ObjectIndex)) return;
  if (fullRedraw && form.Objects.Rows[row.ObjectIndex].Frame == k) return;
  form.ChangeObject(row.ObjectIndex, ocFrame, k);
}

void ShowItemCursor(TVideoForm& form) {
  PopupTable& table = form.Popups;
  // A cursor the host set while the item cursor showed is the one to put back later.
  if (!table.ItemCursorShown || form.GetCursor() != form.ItemCursor) {
    table.CursorBeforeItem = form.GetCursor();
    table.ItemCursorShown = true;
  }
  form.SetCursor(form.ItemCursor);
}

// Puts back the cursor the window had before the tracking showed the item cursor, unless
// the host set another one meanwhile.
void HideItemCursor(TVideoForm& form) {
  PopupTable& table = form.Popups;
  if (!table.ItemCursorShown) return;
  table.ItemCursorShown = false;
  if (form.GetCursor() == form.ItemCursor) form.SetCursor(table.CursorBeforeItem);
}

}  // namespace

int32_t TVideoForm::CreatePopup(int32_t x, int32_t y, const std::vector<PopupItem>& items, int32_t hintOwner,
                                int32_t markerOwner, TPopupProc callback, int32_t userData) {
  if (items.empty() || items.size() > static_cast<size_t>(kMaxPopupItems))
    throw EngineError("a popup needs 1 to 256 items");
  const int32_t p = TakePopupRow(Popups);
  if (p == 0) return errBadPopupSlot;
  TPopupRow& row = Popups.Rows[p];
  try {
    FillPopupRow(Popups, row, x, y, items, hintOwner, markerOwner, callback, userData);
    row.Picture = std::make_unique<TBitmap2Private>();
    const PopupLayout layout = MeasurePopup(row.Items, row.Picture->Picture().Canvas());
    row.Width = layout.FrameWidth;
    row.Height = layout.Height;
    row.RowHeight = std::max(layout.RowHeight, 1);
    DrawPopupPicture(*this, row, layout);
    CreatePopupObject(*this, row, p);
  } catch (...) {
    // A half-built row would be tracked and closed like a popup: give it back whole.
    if (Objects.IsLive(row.ObjectIndex)) KillObject(row.ObjectIndex);
    row = TPopupRow{};
    LowerPopupCount(Popups);
    throw;
  }
  return p;
}

void TVideoForm::ClosePopup(int32_t p) {
  if (p < 1 || p > std::min(Popups.PopupCount, kPopupCount)) return;
  if (!Popups.Rows[p].InUse() || Popups.Rows[p].Closing) return;
  // Marked first: a host that closes this popup again from its notice finds nothing to do,
  // and no new popup can take the row before it is free.
  Popups.Rows[p].Closing = true;
  if (const TPopupProc callback = Popups.Rows[p].Callback; callback != nullptr) {
    callback(Handle, p, 0, 0, 0, 0, 0, Popups.Rows[p].UserData);
    if (Killed) return;
  }
  TPopupRow& row = Popups.Rows[p];
  const int32_t object = row.ObjectIndex;
  const int32_t hintOwner = row.HintOwner;
  const int32_t markerOwner = row.MarkerOwner;
  row = TPopupRow{};
  KillObject(object);
  // A popup of an object that is closed by someone else leaves no stale index behind.
  if (Objects.IsLive(hintOwner) && Objects.Rows[hintOwner].HintPopup == p)
    Objects.Rows[hintOwner].HintPopup = 0;
  if (Objects.IsLive(markerOwner) && Objects.Rows[markerOwner].MarkerPopup == p)
    Objects.Rows[markerOwner].MarkerPopup = 0;
  LowerPopupCount(Popups);
  RedrawFlags |= rfObjects;
}

int32_t TVideoForm::TrackPopups(bool fullRedraw) {
  for (int32_t p = std::min(Popups.PopupCount, kPopupCount); p >= 1; --p) {
    const TPopupRow& row = Popups.Rows[p];
    if (!row.InUse() || !row.IsMenu() || row.Closing) continue;
    if (!MenuContains(*this, row, PointerPos)) continue;
    // The menu on top answers for every point of its rectangle, also over rows that cannot
    // be chosen: a menu underneath is never reached through it.
    const int32_t r = RowUnderPointer(*this, row, PointerPos);
    const PopupItem& item = row.Items[r - 1];
    if (!IsChoosable(item)) {
      ShowPopupFrame(*this, row, 0, fullRedraw);
      HideItemCursor(*this);
      return p * 65536;
    }
    const int32_t id = ChoosableId(item);
    ShowPopupFrame(*this, row, r, fullRedraw);
    ShowItemCursor(*this);
    return p * 65536 + id;
  }
  HideItemCursor(*this);
  return 0;
}

void TVideoForm::FollowScrollMenus() {
  for (int32_t p = 1; p <= std::min(Popups.PopupCount, kPopupCount); ++p) {
    const TPopupRow& row = Popups.Rows[p];
    if (!row.InUse() || !row.IsMenu() || !Objects.IsLive(row.ObjectIndex)) continue;
    const int64_t x = int64_t{WorkspaceOffset.X} + row.X + 1;
    const int64_t y = int64_t{WorkspaceOffset.Y} + row.Y + 1;
    // A place the workspace cannot hold leaves the menu where it is.
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    if (x + row.Width > kLimit || y + row.Height > kLimit || x < -kLimit || y < -kLimit) continue;
    MoveObject(row.ObjectIndex, static_cast<int32_t>(x), static_cast<int32_t>(y));
  }
}

}  // namespace kobu
