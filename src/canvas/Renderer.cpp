// RenderFrame: one frame of the canvas. Changes made since the last frame have restored
// background in WorkBuffer and left marks; the frame acts on the marks in a fixed order,
// composes in the off-screen buffers and copies the window's update area from ScreenBuffer.
//
// Layers, bottom to top: the background tiled over the workspace, the objects of layers 0
// to 16 (WorkBuffer); then, on the window-sized ScreenBuffer, the frame picture, the part of
// the workspace seen through the view (clipped to the view outline) and the controls.
#include <algorithm>
#include <vector>

#include "canvas/TVideoForm.h"
#include "platform/Checked.h"
#include "platform/Platform.h"
#include "platform/Surface.h"

namespace kobu {

namespace {

uint64_t AreaOf(const Rect& r) {
  return static_cast<uint64_t>(r.Width()) * static_cast<uint64_t>(r.Height());
}

Rect ViewRect(const TVideoForm& form) {
  return {form.ViewOrigin.X, form.ViewOrigin.Y, CheckedAdd(form.ViewOrigin.X, form.ViewSize.Width),
          CheckedAdd(form.ViewOrigin.Y, form.ViewSize.Height)};
}

// The workspace rectangle the view shows at the current offset.
Rect OffsetViewRect(const TVideoForm& form) {
  const Point& offset = form.WorkspaceOffset;
  return {offset.X, offset.Y, CheckedAdd(offset.X, form.ViewSize.Width),
          CheckedAdd(offset.Y, form.ViewSize.Height)};
}

Rect WindowRect(TVideoForm& form) {
  return {0, 0, form.GetWindow().Width(), form.GetWindow().Height()};
}

void SelectViewOutline(Surface& surface, const TVideoForm& form) {
  surface.SelectClip(form.ViewOutline ? &*form.ViewOutline : nullptr);
}

// Workspace area r of WorkBuffer onto the same place of the view in ScreenBuffer, under the
// clip the caller selected.
void CopyToScreen(TVideoForm& form, const Rect& screenRect, const Rect& workRect) {
  form.ScreenBuffer.Canvas().CopyRect(screenRect, form.WorkBuffer, workRect);
  form.Counters.ToScreen += AreaOf(screenRect);
}

// Step 3: the background restored since the last frame, onto the screen picture, inside the
// view outline.
void CopyDamage(TVideoForm& form) {
  const Rect visible = OffsetViewRect(form);
  const Rect work = Intersection(form.DamageBounds(), visible);
  if (work.IsEmpty()) return;
  const Point shift = form.ScreenShift;
  Region area = form.DamageWithin(visible);
  area.Offset(shift.X, shift.Y);
  if (form.ViewOutline) area.Intersect(*form.ViewOutline);
  form.ScreenBuffer.Canvas().RemoveClip();
  for (const Rect& r : area.Rects()) CopyToScreen(form, r, r.Offset(-shift.X, -shift.Y));
  form.GetWindow().Invalidate(work.Offset(shift.X, shift.Y));
}

// Step 3, with ShowRedraws on: the window is blanked, so that only what this frame
// transfers shows its picture.
void BlankWindow(TVideoForm& form) {
  Surface& window = form.GetWindow().Canvas();
  const Rect all = WindowRect(form);
  window.RemoveClip();
  const Pixel brush = window.BrushColour();
  window.SetBrushColour(kWhite);
  window.FillRect(all);
  window.SetBrushColour(brush);
  form.GetWindow().Present(all);
}

// Drawing one object: its frame into SpriteScratch, then with the frame's key colour (its
// bottom-left pixel) into WorkBuffer, and its visible part onto the screen picture.
void DrawObject(TVideoForm& form, TObjectRow& row) {
  const Rect box = ObjectBox(row);
  if (box.IsEmpty()) {
    row.Dirty = false;
    return;
  }
  const int32_t w = row.Width, h = row.Height;
  const int32_t frameLeft = CheckedMul(row.Frame, w);
  Bitmap& sprite = form.SpriteScratch;
  sprite.SetSize(w, h);
  sprite.SetTransparent(false);
  row.Picture->Draw(Rect{0, 0, w, h}, sprite.Canvas(), Rect{frameLeft, 0, CheckedAdd(frameLeft, w), h});
  sprite.SetTransparentColour(sprite.GetPixel(0, h - 1));
  sprite.SetTransparent(true);
  form.WorkBuffer.Canvas().Draw(row.X, row.Y, sprite);
  form.Counters.SpritesDrawn += AreaOf(Intersection(box, form.WorkBuffer.Bounds()));
  const Rect visible = Intersection(box, form.VisibleRect);
  if (!visible.IsEmpty()) {
    const Rect screen = visible.Offset(form.ScreenShift.X, form.ScreenShift.Y);
    CopyToScreen(form, screen, visible);
    form.GetWindow().Invalidate(screen);
  }
  row.Dirty = false;
}

void DrawLayer(TVideoForm& form, TLayerRow& layer, bool fullRedraw) {
  // Drawing calls no host code, so the list stays as it is during the walk.
  for (const int32_t n : layer.Objects) {
    TObjectRow& row = form.Objects.Rows[n];
    if (!row.Dirty && !fullRedraw) continue;
    try {
      DrawObject(form, row);
    } catch (...) {
      // The object stays dirty and is drawn again the next time its layer is.
    }
  }
  layer.Dirty = false;
}

// Step 6: every dirty object (every object on a full redraw), layer 0 to 16.
void ObjectsPass(TVideoForm& form, bool fullRedraw) {
  form.WorkBuffer.Canvas().RemoveClip();
  for (TLayerRow& layer : form.Objects.Layers) {
    if (layer.Objects.empty()) continue;
    if (!layer.Dirty && !fullRedraw) continue;
    DrawLayer(form, layer, fullRedraw);
  }
  form.RedrawFlags &= ~rfObjects;
}

// Step 7: the workspace scrolled; the whole view is copied again.
void Scroll(TVideoForm& form) {
  form.VisibleRect = OffsetViewRect(form);
  form.ScreenShift = {CheckedSub(form.ViewOrigin.X, form.WorkspaceOffset.X),
                      CheckedSub(form.ViewOrigin.Y, form.WorkspaceOffset.Y)};
  const Rect view = ViewRect(form);
  CopyToScreen(form, view, form.VisibleRect);
  form.GetWindow().Invalidate(view);
  form.RedrawFlags &= ~rfScrolled;
}

// Step 9: while the pointer rests inside the window (strictly inside its outer rectangle),
// the hover pass follows controls that change under it.
void PointerRest(TVideoForm& form) {
  if (form.RedrawFlags & rfPointerRested) {
    const Point p = ScreenCursorPos();
    const Rect r = form.GetWindow().ScreenRect();
    if (r.Left < p.X && p.X < r.Right && r.Top < p.Y && p.Y < r.Bottom) form.HoverControls();
  }
  form.RedrawFlags |= rfPointerRested;
}

// Step 10: the frame picture over the whole window, then the view. Without a frame picture
// the window colour stands in for it.
void FrameAndView(TVideoForm& form) {
  Surface& surface = form.ScreenBuffer.Canvas();
  const Rect all = WindowRect(form);
  surface.RemoveClip();
  if (form.FramePicture) {
    form.FramePicture->Draw(all, surface, all);
  } else {
    const Pixel brush = surface.BrushColour();
    surface.SetBrushColour(form.GetWindow().Colour());
    surface.FillRect(all);
    surface.SetBrushColour(brush);
  }
  SelectViewOutline(surface, form);
  CopyToScreen(form, ViewRect(form), OffsetViewRect(form));
}

void CopyToWindow(TVideoForm& form, const Rect& r) {
  Surface& window = form.GetWindow().Canvas();
  window.RemoveClip();
  window.CopyRect(r, form.ScreenBuffer, r);
  form.GetWindow().Present(r);
  form.Counters.ToWindow += AreaOf(Intersection(r, WindowRect(form)));
}

// Step 12: all of ScreenBuffer onto the window.
void WholeWindow(TVideoForm& form) {
  CopyToWindow(form, WindowRect(form));
  form.GetWindow().InvalidateAll();
}

// Step 13: the window's update area, from ScreenBuffer.
void Transfer(TVideoForm& form) {
  Window& window = form.GetWindow();
  Rect update;
  // Each pass validates the bounding rectangle, so one pass empties the area; the bound only
  // guards against a backend that keeps adding to it.
  for (int pass = 0; pass < 16 && window.GetUpdateRect(update); ++pass) {
    window.BeginPaint();
    CopyToWindow(form, update);
    window.EndPaint();
    window.Validate(update);
  }
}

// The steps in their order. A host callback (steps 9 and 11, and popups closed on the way)
// may kill the canvas: the frame then stops.
void RunSteps(TVideoForm& form, bool fullRedraw) {
  form.ExpireHints();
  if (form.Killed) return;
  if (form.RedrawFlags & rfScrolled) {
    form.FollowScrollMenus();
    form.FollowScrollText();
    if (form.Killed) return;
  }
  if (!(form.RedrawFlags & rfScrolled) && !fullRedraw) {
    CopyDamage(form);
    if (form.ShowRedraws) BlankWindow(form);
  }
  form.UpdateFloatingText();
  if (form.Killed) return;
  SelectViewOutline(form.ScreenBuffer.Canvas(), form);
  if (fullRedraw || (form.RedrawFlags & rfObjects)) ObjectsPass(form, fullRedraw);
  // Nothing draws into WorkBuffer after the objects pass, and the scroll neither reads nor
  // restores: from here on a restore is the next frame's damage, also when the scroll fails.
  form.ResetDamage();
  if (form.RedrawFlags & rfScrolled) Scroll(form);
  form.TrackPopups();
  if (form.Killed) return;
  PointerRest(form);
  if (form.Killed) return;
  if (fullRedraw) FrameAndView(form);
  if ((form.RedrawFlags & rfControls) || fullRedraw) {
    form.RedrawFlags &= ~rfControls;
    form.ScreenBuffer.Canvas().RemoveClip();
    form.ControlPass(fullRedraw);
    if (form.Killed) return;
  }
  if (fullRedraw) WholeWindow(form);
  Transfer(form);
}

class FrameGuard {
 public:
  explicit FrameGuard(bool& inFrame) : inFrame_(inFrame) { inFrame_ = true; }
  ~FrameGuard() { inFrame_ = false; }
  FrameGuard(const FrameGuard&) = delete;
  FrameGuard& operator=(const FrameGuard&) = delete;

 private:
  bool& inFrame_;
};

}  // namespace

void TVideoForm::RenderFrame() {
  if (InFrame || Killed) return;
  FrameGuard guard(InFrame);
  // The frame takes the full-redraw request as it starts; a request made during the frame
  // (a callback that changes the properties) stays for the next frame.
  const bool fullRedraw = (RedrawFlags & rfEverything) != 0;
  RedrawFlags &= ~rfEverything;
  try {
    RunSteps(*this, fullRedraw);
  } catch (...) {
    if (fullRedraw) RedrawFlags |= rfEverything;
    throw;
  }
}

}  // namespace kobu
