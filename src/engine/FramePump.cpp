// Kobu_Update: one frame of the current canvas, and the frame statistics.
#include "engine/Boundary.h"

using namespace kobu;

extern "C" {

int32_t Kobu_Update(void) noexcept { return 0; }

}  // extern "C"
