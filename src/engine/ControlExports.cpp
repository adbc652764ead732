// Exports of controls: create, set state, kill.
#include "engine/Boundary.h"

using namespace kobu;

extern "C" {

int32_t Kobu_ControlCreate(KobuCanvas canvas, const TControlInfo* info) noexcept {
  return WithCanvas(canvas, errFailed, [&](TVideoForm& form) -> int32_t {
    // This test has to come first, since the next line reads through the pointer.
    if (info == nullptr) return errFailed;
    // Both ends of the range are accepted; any other kind is refused before CreateControl sees the
    // record.
    if (info->Kind < ckAnimButton || info->Kind > ckHotArea) return errBadControl;
    return form.CreateControl(*info, 0);
  });
}

int32_t Kobu_ControlSetState(KobuCanvas canvas, int32_t controlId, int32_t request, intptr_t value) noexcept {
  return WithCanvas(canvas, errFailed, [&](TVideoForm& form) -> int32_t {
    // Neither id nor request is checked here, so judging them is left to SetControlState.
    return form.SetControlState(controlId, request, value);
  });
}

int32_t Kobu_ControlKill(KobuCanvas canvas, int32_t controlId) noexcept {
  // Unlike Kobu_ObjectKill, whose callback returns 0 even for a refused index, this hands on
  // KillControl's own result.
  return WithCanvas(canvas, errFailed,
                    [&](TVideoForm& form) -> int32_t { return form.KillControl(controlId); });
}

}  // extern "C"
