// Kobu_DisplayFloatingText: one line for the canvas's floating text.
#include "engine/Boundary.h"

using namespace kobu;

extern "C" {

int32_t Kobu_DisplayFloatingText(KobuCanvas canvas, const char* text, int32_t length) noexcept {
  return WithCanvas(canvas, errFailed,
                    [&](TVideoForm& form) -> int32_t { return form.DisplayFloatingText(text, length); });
}

}  // extern "C"
