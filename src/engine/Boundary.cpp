// The handle table and the lifetime of canvases.
// Placeholder bodies until this group is built.
#include "engine/Boundary.h"

namespace kobu {

EngineState& Engine() {
  static EngineState state;
  return state;
}

TVideoForm* FindCanvas(KobuCanvas) { return nullptr; }

CanvasCall::CanvasCall(TVideoForm& canvas) : canvas_(canvas) { ++canvas_.CallDepth; }
CanvasCall::~CanvasCall() { --canvas_.CallDepth; }

}  // namespace kobu
