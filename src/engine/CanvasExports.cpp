// Exports that act on a canvas as a whole: initialize, create, kill, properties, state,
// switch and the workspace offset.
// Placeholder bodies until this group is built.
#include "engine/Boundary.h"

using namespace kobu;

extern "C" {

int32_t Kobu_Initialize(void) noexcept { return 0; }
KobuCanvas Kobu_CanvasCreate(const TCanvasProperties*) noexcept { return errCreateFailed; }
int32_t Kobu_CanvasKill(KobuCanvas) noexcept { return errFailed; }
int32_t Kobu_CanvasSetProperties(KobuCanvas, const TCanvasProperties*) noexcept { return errFailed; }
int32_t Kobu_CanvasSetState(KobuCanvas, int32_t) noexcept { return errBadCanvasState; }
int32_t Kobu_CanvasSwitch(KobuCanvas) noexcept { return errBadCanvasState; }
int32_t Kobu_WorkspaceGetOffset(KobuCanvas, int32_t*) noexcept { return errFailed; }
int32_t Kobu_WorkspaceSetOffset(KobuCanvas, int32_t, int32_t) noexcept { return errFailed; }

}  // extern "C"
