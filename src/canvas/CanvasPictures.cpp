// The frame and background pictures and the buffers built from them.
// Placeholder bodies until this group is built.
#include "canvas/TVideoForm.h"
#include "engine/EngineError.h"

namespace kobu {

[[noreturn, maybe_unused]] static void NotBuilt() { throw EngineError("not built yet"); }

void TVideoForm::ReplaceFramePicture(const char*) { NotBuilt(); }
void TVideoForm::ReplaceBackgroundPicture(const char*) { NotBuilt(); }
void TVideoForm::RebuildBuffers() { NotBuilt(); }

}  // namespace kobu
