// Exports that act on a canvas as a whole: initialize, create, kill, properties, state,
// switch and the workspace offset.
#include <memory>

#include "engine/Boundary.h"
#include "engine/CanvasTable.h"
#include "engine/EngineError.h"

using namespace kobu;

namespace {

constexpr KobuCanvas kHighestHandle = 0x7FFFFFCD;

// A new canvas in the table, with its window wired to it; on any failure it is destroyed and
// no handle is given out.
KobuCanvas CreateCanvas(const TCanvasProperties& properties) {
  KobuCanvas handle = Canvases().Add(std::make_unique<TVideoForm>());
  try {
    TVideoForm& canvas = *Canvases().Find(handle);
    WireWindowHandlers(canvas, handle);
    CanvasCall call(canvas);
    canvas.SetProperties(properties);
    canvas.RedrawFlags = rfEverything;
  } catch (...) {
    Canvases().Remove(handle);
    throw;
  }
  return handle;
}

// The first frame; its failure leaves bit 0x8000 set for the next one and is not reported.
void RenderFirstFrame(KobuCanvas handle) {
  try {
    TVideoForm* canvas = FindCanvas(handle);
    if (canvas == nullptr) return;
    CanvasCall call(*canvas);
    canvas->RenderFrame();
  } catch (...) {
  }
}

// Hides and destroys; a canvas that engine calls are still running on is destroyed when the
// last of them ends. The handle is dead at once either way.
void KillCanvas(KobuCanvas handle, TVideoForm& canvas) {
  bool hidden = true;
  try {
    if (canvas.IsVisible()) canvas.Hide();
  } catch (...) {
    hidden = false;
  }
  std::unique_ptr<TVideoForm> owned = Canvases().Remove(handle);
  if (owned && owned->CallDepth > 0) {
    owned->Killed = true;
    owned->GetWindow().SetTag(0);  // the window answers to no handle any more
    Canvases().Park(std::move(owned));
  }
  if (!hidden) throw EngineError("the canvas could not be hidden");
}

int32_t SetState(TVideoForm& canvas, int32_t state) {
  const bool show = (state & csShow) != 0;
  const bool hide = (state & csHide) != 0;
  if (show && hide) return errBadCanvasState;
  int32_t result = errBadCanvasState;
  if (show) {
    if (!canvas.IsVisible()) canvas.Show();
    result = 0;
  }
  if (hide) {
    if (canvas.IsVisible()) canvas.Hide();
    result = 0;
  }
  Engine().Statistics.FrameCount = 0;
  return result;
}

int32_t Switch(KobuCanvas handle) {
  EngineState& engine = Engine();
  TVideoForm* canvas = FindCanvas(handle);
  if (canvas == nullptr) return errFailed;
  if (engine.CurrentCanvas == handle) return 0;
  const TVideoForm* previous = FindCanvas(engine.CurrentCanvas);
  const bool visible = previous != nullptr && previous->IsVisible();
  {
    CanvasCall call(*canvas);
    if (visible && !canvas->IsVisible()) canvas->Show();
    if (!visible && canvas->IsVisible()) canvas->Hide();
  }
  engine.CurrentCanvas = handle;
  engine.Statistics.FrameCount = 0;
  return 0;
}

}  // namespace

extern "C" {

int32_t Kobu_Initialize(void) noexcept {
  Engine().CurrentCanvas = 0;
  return 0;
}

KobuCanvas Kobu_CanvasCreate(const TCanvasProperties* properties) noexcept {
  const int32_t result = Guarded(errCreateFailed, [&]() -> int32_t {
    if (properties == nullptr) return errCreateFailed;
    return static_cast<int32_t>(CreateCanvas(*properties));
  });
  if (result != errCreateFailed) RenderFirstFrame(static_cast<KobuCanvas>(result));
  return static_cast<KobuCanvas>(result);
}

int32_t Kobu_CanvasKill(KobuCanvas canvas) noexcept {
  return Guarded(errFailed, [&]() -> int32_t {
    TVideoForm* form = FindCanvas(canvas);
    if (form == nullptr) return errFailed;
    if (Engine().CurrentCanvas == canvas) Engine().CurrentCanvas = 0;
    KillCanvas(canvas, *form);
    return 0;
  });
}

int32_t Kobu_CanvasSetProperties(KobuCanvas canvas, const TCanvasProperties* properties) noexcept {
  return WithCanvas(canvas, errFailed, [&](TVideoForm& form) -> int32_t {
    if (properties == nullptr) return errFailed;
    form.SetProperties(*properties);
    return 0;
  });
}

int32_t Kobu_CanvasSetState(KobuCanvas canvas, int32_t state) noexcept {
  return WithCanvas(canvas, errBadCanvasState,
                    [&](TVideoForm& form) -> int32_t { return SetState(form, state); });
}

int32_t Kobu_CanvasSwitch(KobuCanvas canvas) noexcept {
  if (canvas == 0 || canvas > kHighestHandle) return errBadCanvasState;
  return Guarded(errFailed, [&]() -> int32_t { return Switch(canvas); });
}

int32_t Kobu_WorkspaceGetOffset(KobuCanvas canvas, int32_t* offset) noexcept {
  return WithCanvas(canvas, errFailed, [&](TVideoForm& form) -> int32_t {
    if (offset == nullptr) return errFailed;
    offset[0] = form.WorkspaceOffset.X;
    offset[1] = form.WorkspaceOffset.Y;
    return 0;
  });
}

int32_t Kobu_WorkspaceSetOffset(KobuCanvas canvas, int32_t x, int32_t y) noexcept {
  return WithCanvas(canvas, errFailed, [&](TVideoForm& form) -> int32_t {
    form.WorkspaceOffset = {x, y};
    form.RedrawFlags |= rfScrolled;
    return 0;
  });
}

}  // extern "C"
