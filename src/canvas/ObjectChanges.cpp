// ChangeObject: new frames, moves and layer changes of scene objects.
// Placeholder bodies until this group is built.
#include "canvas/TVideoForm.h"
#include "engine/EngineError.h"

namespace kobu {

[[noreturn, maybe_unused]] static void NotBuilt() { throw EngineError("not built yet"); }

int32_t TVideoForm::ChangeObject(int32_t, int32_t, intptr_t) { NotBuilt(); }
int32_t TVideoForm::MoveObject(int32_t, int32_t, int32_t) { NotBuilt(); }

}  // namespace kobu
