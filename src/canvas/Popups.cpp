// Popup menus: building their pictures, tracking the pointer, closing.
// Placeholder bodies until this group is built.
#include "canvas/TVideoForm.h"
#include "engine/EngineError.h"

namespace kobu {

[[noreturn, maybe_unused]] static void NotBuilt() { throw EngineError("not built yet"); }

int32_t TVideoForm::CreatePopup(int32_t, int32_t, const std::vector<PopupItem>&, int32_t, int32_t, TPopupProc, int32_t) { NotBuilt(); }
void TVideoForm::ClosePopup(int32_t) {}
int32_t TVideoForm::TrackPopups() { return 0; }
void TVideoForm::FollowScrollMenus() {}

}  // namespace kobu
