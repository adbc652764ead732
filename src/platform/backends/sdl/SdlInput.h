// What the SDL backend translates between SDL's names and the engine's: keys to virtual-key
// codes, modifier and button state to the shift word, cursor ids to system cursors.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace kobu {

// The virtual-key code of a key ('A'..'Z' 0x41.., '0'..'9' 0x30.., F1..F12 0x70.., arrows
// 0x25..0x28, ...), or 0 for a key that has none.
int32_t VirtualKeyFor(SDL_Keycode key);

// ShiftBits of SDL's key modifiers and of a mouse button mask (SDL_BUTTON_LMASK, ...).
int32_t ShiftBitsOfModifiers(uint16_t modifiers);
int32_t ShiftBitsOfButtons(uint32_t buttons);

// The system cursor shown for a cursor id; anything unknown gets the arrow.
SDL_SystemCursor SystemCursorFor(int16_t cursor);

}  // namespace kobu
