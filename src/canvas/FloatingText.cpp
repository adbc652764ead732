// The floating text: its queue, its picture and its per-frame part.
// Placeholder bodies until this group is built.
#include "canvas/TVideoForm.h"
#include "engine/EngineError.h"

namespace kobu {

[[noreturn, maybe_unused]] static void NotBuilt() { throw EngineError("not built yet"); }

int32_t TVideoForm::DisplayFloatingText(const char*, int32_t) { NotBuilt(); }
void TVideoForm::CreateTextObject() { NotBuilt(); }
void TVideoForm::AddTextLine(std::string) {}
void TVideoForm::FollowScrollText() {}
void TVideoForm::UpdateFloatingText() {}

}  // namespace kobu
