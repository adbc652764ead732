// Exports of scene objects: create, change, kill. Rows the engine owns (the pictures of
// popups, hints, markers and the floating text) are not the host's to change or kill.
#include "engine/Boundary.h"

using namespace kobu;

namespace {

bool IsHostObject(const TVideoForm& canvas, int32_t n) {
  return canvas.Objects.IsLive(n) && !canvas.Objects.Row(n).EngineOwned;
}

bool IsObjectRequest(int32_t request) {
  return request >= ocFrame && request <= ocMarker;
}

}  // namespace

extern "C" {

int32_t Kobu_ObjectCreate(KobuCanvas canvas, const TObjectInfo* info) noexcept {
  return WithCanvas(canvas, errFailed, [&](TVideoForm& form) -> int32_t {
    if (info == nullptr) return errFailed;
    const TObjectInfo record = *info;
    return form.CreateObject(record, false);
  });
}

int32_t Kobu_ObjectChange(KobuCanvas canvas, int32_t objectIndex, int32_t request, intptr_t value) noexcept {
  return WithCanvas(canvas, errFailed, [&](TVideoForm& form) -> int32_t {
    if (!IsHostObject(form, objectIndex)) return errNoObject;
    if (!IsObjectRequest(request)) return 0;
    return form.ChangeObject(objectIndex, request, value);
  });
}

int32_t Kobu_ObjectKill(KobuCanvas canvas, int32_t objectIndex) noexcept {
  return WithCanvas(canvas, errFailed, [&](TVideoForm& form) -> int32_t {
    if (IsHostObject(form, objectIndex)) form.KillObject(objectIndex);
    return 0;
  });
}

}  // extern "C"
