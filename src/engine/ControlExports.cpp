// Exports of controls: create, set state, kill.
#include "engine/Boundary.h"

using namespace kobu;

extern "C" {

int32_t Kobu_ControlCreate(KobuCanvas canvas, const TControlInfo* /*info*/) noexcept {
  return WithCanvas(canvas, errFailed, [](TVideoForm&) -> int32_t { return errFailed; });
}

int32_t Kobu_ControlSetState(KobuCanvas canvas, int32_t /*controlId*/, int32_t /*request*/,
                             intptr_t /*value*/) noexcept {
  return WithCanvas(canvas, errFailed, [](TVideoForm&) -> int32_t { return errFailed; });
}

int32_t Kobu_ControlKill(KobuCanvas canvas, int32_t /*controlId*/) noexcept {
  return WithCanvas(canvas, errFailed, [](TVideoForm&) -> int32_t { return errFailed; });
}

}  // extern "C"
