// ChangeObject: new frames, moves and layer changes of scene objects (hints and markers are
// handed on). Every change restores the background under what it uncovers and marks what
// must be redrawn, so the next frame shows exactly the scene as it now stands.
#include "canvas/TVideoForm.h"
#include "platform/Checked.h"

namespace kobu {

namespace {

int32_t CorrectedLayer(intptr_t layer) {
  return (layer < 0 || layer >= kLayerCount) ? static_cast<int32_t>(klDefaultLayer)
                                             : static_cast<int32_t>(layer);
}

void ShowFrame(TVideoForm& form, int32_t n, int32_t frame) {
  // An object already dirty was restored and not drawn since: nothing to restore again.
  form.Objects.PrefetchNeighbours(n);
  form.SpreadDamage(n, true);
  form.Objects.Rows[n].Frame = frame;
  form.MarkObjectAndOverlaps(n);
}

void ChangeLayer(TVideoForm& form, int32_t n, int32_t layer) {
  // Restored first, so that neither the object's old pixels nor those of its neighbours are
  // left under the objects that are drawn again in the new order.
  form.SpreadDamage(n, true);
  form.RemoveFromLayer(n);
  form.Objects.Rows[n].Layer = layer;
  form.InsertInLayer(n);
  form.MarkObjectAndOverlaps(n);
  form.Objects.CheckObject(n);
}

// The scene object of popup p (a hint or a marker), or 0.
int32_t PopupObject(const TVideoForm& form, int32_t p) {
  if (p < 1 || p > kPopupCount) return 0;
  return form.Popups.Rows[p].ObjectIndex;
}

}  // namespace

int32_t TVideoForm::ChangeObject(int32_t n, int32_t code, intptr_t value) {
  RedrawFlags |= rfObjects;
  if (!Objects.IsLive(n)) return errNoObject;
  switch (code) {
    case ocFrame:
      ShowFrame(*this, n, CheckedNumber(value));
      return 0;
    case ocMove: {
      // The packed position: X in the upper 16 bits, Y in the lower, both 0..65535. Its 32 bits
      // may come signed or unsigned; wider values are no packed position.
      const int64_t wide = value;
      if (wide < INT32_MIN || wide > int64_t{UINT32_MAX}) throw OverflowError();
      const auto packed = static_cast<uint32_t>(value);
      return MoveObject(n, static_cast<int32_t>(packed >> 16), static_cast<int32_t>(packed & 0xFFFF));
    }
    case ocLayer:
      ChangeLayer(*this, n, CorrectedLayer(value));
      return 0;
    case ocHint:
      return SetHint(n, reinterpret_cast<const char*>(value));
    case ocMarker:
      // A value wider than 32 bits is none of 1, 0 and -1: it changes nothing, as 2 does.
      return FitsNumber(value) ? SetMarker(n, static_cast<int32_t>(value)) : 0;
    default:
      return 0;
  }
}

int32_t TVideoForm::MoveObject(int32_t n, int32_t x, int32_t y) {
  RedrawFlags |= rfObjects;
  if (!Objects.IsLive(n)) return errNoObject;
  const int32_t width = Objects.Rows[n].Width;
  CheckedAdd(x, width);  // the new box must fit before anything changes
  CheckedAdd(y, Objects.Rows[n].Height);
  CheckedAdd(y, Objects.Rows[n].Baseline);  // and so must the line it is ordered by
  Objects.PrefetchNeighbours(n);
  const TObjectRow& row = Objects.Rows[n];
  Objects.Layers[row.Layer].Objects.PrefetchRun(row.LayerRun);
  const Rect to{x, y, x + row.Width, y + row.Height};
  PrefetchMove(ObjectBox(row), to);
  Objects.Boxes.PrefetchCells(to);
  // Restore the old place even when the object is waiting to be drawn.
  Objects.SetDirty(n, false);
  SpreadDamage(n, true);
  Objects.Rows[n].X = x;
  Objects.Rows[n].Y = y;
  ResortInLayer(n);
  // The picture is read when the object is drawn: asked for now, while the overlaps are found.
  __builtin_prefetch(Objects.Rows[n].Picture.get());
  BuildOverlaps(n);
  SpreadDamage(n, false);
  MarkChangedArea(ObjectBox(Objects.Rows[n]));
  Objects.Layers[Objects.Rows[n].Layer].Dirty = true;
  Objects.CheckObject(n);
  // The hint follows to the top-right corner, the marker to the top-left one.
  if (const int32_t hint = PopupObject(*this, Objects.Rows[n].HintPopup); hint != 0) {
    MoveObject(hint, CheckedAdd(x, width), y);
  }
  if (const int32_t marker = PopupObject(*this, Objects.Rows[n].MarkerPopup); marker != 0) {
    MoveObject(marker, x, y);
  }
  return 0;
}

}  // namespace kobu
