// The engine-wide state, the lookup of canvas handles and the lifetime of engine calls on a
// canvas.
#include "engine/Boundary.h"

#include "engine/CanvasTable.h"

namespace kobu {

EngineState& Engine() {
  static EngineState state;
  return state;
}

TVideoForm* FindCanvas(KobuCanvas handle) {
  if (handle == 0) return nullptr;
  return Canvases().Find(handle);
}

CanvasCall::CanvasCall(TVideoForm& canvas) : canvas_(canvas) {
  ++canvas_.CallDepth;
}

CanvasCall::~CanvasCall() {
  // The outermost call on a canvas killed meanwhile destroys it; nothing touches it after.
  if (--canvas_.CallDepth == 0 && canvas_.Killed) Canvases().DestroyParked(canvas_);
}

}  // namespace kobu
