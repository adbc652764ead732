// Controls: animated buttons, frame strips, text labels and hot areas.
// Placeholder bodies until this group is built.
#include "canvas/TVideoForm.h"
#include "engine/EngineError.h"

namespace kobu {

[[noreturn, maybe_unused]] static void NotBuilt() { throw EngineError("not built yet"); }

int32_t TVideoForm::CreateControl(const TControlInfo&, int32_t) { NotBuilt(); }
int32_t TVideoForm::SetControlState(int32_t, int32_t, intptr_t) { NotBuilt(); }
int32_t TVideoForm::KillControl(int32_t) { NotBuilt(); }
void TVideoForm::ControlPass(bool) {}
void TVideoForm::ButtonAreaHandler(int32_t, int32_t) {}

}  // namespace kobu
