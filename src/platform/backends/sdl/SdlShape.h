// The window shape on the display. SDL's own shaped windows must be made shaped from the
// start and take a mask picture of the window's exact size, so the backend goes to the X11
// SHAPE extension itself (loaded when first needed). Where there is none (Wayland, a server
// without the extension), the window stays rectangular.
#pragma once

#include <SDL.h>

#include "platform/Region.h"

namespace kobu {

// Null: the whole window. False when the display has no shape facility (nothing changed).
bool ApplyWindowShape(SDL_Window* window, const Region* shape);

}  // namespace kobu
