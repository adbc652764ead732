// Exports of scene objects: create, change, kill.
#include "engine/Boundary.h"

using namespace kobu;

extern "C" {

int32_t Kobu_ObjectCreate(KobuCanvas canvas, const TObjectInfo* /*info*/) noexcept {
  return WithCanvas(canvas, errFailed, [](TVideoForm&) -> int32_t { return errFailed; });
}

int32_t Kobu_ObjectChange(KobuCanvas canvas, int32_t /*objectIndex*/, int32_t /*request*/,
                          intptr_t /*value*/) noexcept {
  return WithCanvas(canvas, errFailed, [](TVideoForm&) -> int32_t { return errFailed; });
}

int32_t Kobu_ObjectKill(KobuCanvas canvas, int32_t /*objectIndex*/) noexcept {
  return WithCanvas(canvas, errFailed, [](TVideoForm&) -> int32_t { return errFailed; });
}

}  // extern "C"
