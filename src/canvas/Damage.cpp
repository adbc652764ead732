// Restoring the background under changed objects and spreading that damage.
// Placeholder bodies until this group is built.
#include "canvas/TVideoForm.h"
#include "engine/EngineError.h"

namespace kobu {

[[noreturn, maybe_unused]] static void NotBuilt() { throw EngineError("not built yet"); }

void TVideoForm::RestoreUnderObject(int32_t) { NotBuilt(); }
void TVideoForm::SpreadDamage(int32_t, bool) { NotBuilt(); }

}  // namespace kobu
