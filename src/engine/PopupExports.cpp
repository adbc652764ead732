// Exports of popup menus: create, kill.
#include "engine/Boundary.h"

using namespace kobu;

extern "C" {

int32_t Kobu_PopupCreate(KobuCanvas canvas, TPopupInfo* /*info*/) noexcept {
  return WithCanvas(canvas, errFailed, [](TVideoForm&) -> int32_t { return errFailed; });
}

int32_t Kobu_PopupKill(KobuCanvas canvas, int32_t /*popupIndex*/) noexcept {
  return WithCanvas(canvas, errFailed, [](TVideoForm&) -> int32_t { return errFailed; });
}

}  // extern "C"
