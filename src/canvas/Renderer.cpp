// RenderFrame: one frame of the canvas, composed in the off-screen buffers.
// Placeholder bodies until this group is built.
#include "canvas/TVideoForm.h"
#include "engine/EngineError.h"

namespace kobu {

[[noreturn, maybe_unused]] static void NotBuilt() { throw EngineError("not built yet"); }

void TVideoForm::RenderFrame() {}

}  // namespace kobu
