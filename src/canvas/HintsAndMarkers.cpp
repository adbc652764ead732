// The hints and markers of scene objects.
// Placeholder bodies until this group is built.
#include "canvas/TVideoForm.h"
#include "engine/EngineError.h"

namespace kobu {

[[noreturn, maybe_unused]] static void NotBuilt() { throw EngineError("not built yet"); }

int32_t TVideoForm::SetHint(int32_t, const char*) { return 0; }
int32_t TVideoForm::SetMarker(int32_t, int32_t) { return 0; }
void TVideoForm::ExpireHints() {}

}  // namespace kobu
