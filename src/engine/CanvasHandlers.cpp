// The canvas window's message handlers. The window outlives nothing: each handler holds only
// the canvas handle and looks the canvas up again, so a message for a killed canvas does
// nothing.
#include "engine/Boundary.h"
#include "engine/CanvasTable.h"

namespace kobu {

namespace {

template <typename Work>
void OnCanvas(KobuCanvas handle, Work&& work) {
  TVideoForm* canvas = FindCanvas(handle);
  if (canvas == nullptr) return;
  CanvasCall call(*canvas);
  work(*canvas);
}

}  // namespace

void WireWindowHandlers(TVideoForm& canvas, KobuCanvas handle) {
  Window& window = canvas.GetWindow();
  window.SetTag(handle);
  WindowHandlers& handlers = window.Handlers;
  handlers.Paint = [handle] { OnCanvas(handle, [](TVideoForm& c) { c.RenderFrame(); }); };
  handlers.KeyUp = [handle](int32_t key, int32_t shift) {
    OnCanvas(handle, [&](TVideoForm& c) { c.FormKeyUp(key, shift); });
  };
  handlers.MouseMove = [handle](int32_t shift, int32_t x, int32_t y) {
    OnCanvas(handle, [&](TVideoForm& c) { c.FormMouseMove(shift, x, y); });
  };
  handlers.MouseDown = [handle](MouseButton button, int32_t shift, int32_t x, int32_t y) {
    OnCanvas(handle, [&](TVideoForm& c) { c.FormMouseDown(button, shift, x, y); });
  };
  handlers.MouseUp = [handle](MouseButton button, int32_t shift, int32_t x, int32_t y) {
    OnCanvas(handle, [&](TVideoForm& c) { c.FormMouseUp(button, shift, x, y); });
  };
  handlers.Show = [handle] { OnCanvas(handle, [](TVideoForm& c) { c.FormShow(); }); };
  handlers.Hide = [handle] { OnCanvas(handle, [](TVideoForm& c) { c.FormHide(); }); };
  handlers.Close = [handle] { OnCanvas(handle, [](TVideoForm& c) { c.FormClose(); }); };
}

}  // namespace kobu
