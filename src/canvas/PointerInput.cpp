// Pointer input: moves, presses and releases, the hover pass and the calls to the host.
// Placeholder bodies until this group is built.
#include "canvas/TVideoForm.h"
#include "engine/EngineError.h"

namespace kobu {

[[noreturn, maybe_unused]] static void NotBuilt() { throw EngineError("not built yet"); }

void TVideoForm::FormMouseMove(int32_t, int32_t, int32_t) {}
void TVideoForm::FormMouseDown(MouseButton, int32_t, int32_t, int32_t) {}
void TVideoForm::FormMouseUp(MouseButton, int32_t, int32_t, int32_t) {}
void TVideoForm::HoverControls() {}

}  // namespace kobu
