// Key, modifier, button and cursor translation for the SDL backend.
#include "SdlInput.h"

#include "platform/Window.h"

namespace kobu {

namespace {

// Turns SDL's key codes, modifier and button masks into the engine's numbers, and the engine's
// cursor ids into SDL's cursors. The functions keep no state: SdlBackend holds the current
// modifiers and buttons and passes them in while it translates an event. Zero from VirtualKeyFor
// means that the key has no code, and TranslateKeyUp then posts nothing. The key constants are the
// Windows virtual-key codes.
constexpr int32_t kVkBack = 0x08;
constexpr int32_t kVkTab = 0x09;
constexpr int32_t kVkReturn = 0x0D;
constexpr int32_t kVkShift = 0x10;
constexpr int32_t kVkControl = 0x11;
constexpr int32_t kVkMenu = 0x12;  // Alt
constexpr int32_t kVkPause = 0x13;
constexpr int32_t kVkCapital = 0x14;  // Caps Lock
constexpr int32_t kVkEscape = 0x1B;
constexpr int32_t kVkSpace = 0x20;
constexpr int32_t kVkPrior = 0x21;
constexpr int32_t kVkNext = 0x22;
constexpr int32_t kVkEnd = 0x23;
constexpr int32_t kVkHome = 0x24;
constexpr int32_t kVkLeft = 0x25;
constexpr int32_t kVkUp = 0x26;
constexpr int32_t kVkRight = 0x27;
constexpr int32_t kVkDown = 0x28;
constexpr int32_t kVkSnapshot = 0x2C;  // Print Screen
constexpr int32_t kVkInsert = 0x2D;
constexpr int32_t kVkDelete = 0x2E;
constexpr int32_t kVkLeftWin = 0x5B;
constexpr int32_t kVkRightWin = 0x5C;
constexpr int32_t kVkApps = 0x5D;  // the menu key
constexpr int32_t kVkNumpad0 = 0x60;
constexpr int32_t kVkMultiply = 0x6A;
constexpr int32_t kVkAdd = 0x6B;
constexpr int32_t kVkSubtract = 0x6D;
constexpr int32_t kVkDecimal = 0x6E;
constexpr int32_t kVkDivide = 0x6F;
constexpr int32_t kVkF1 = 0x70;
// Follows F12 without a gap (0x70 + 12), unlike SDL's own key codes.
constexpr int32_t kVkF13 = 0x7C;
constexpr int32_t kVkNumLock = 0x90;
constexpr int32_t kVkScroll = 0x91;
// The punctuation keys, by the character they give on a US keyboard.
constexpr int32_t kVkOem1 = 0xBA;  // ;
constexpr int32_t kVkOemPlus = 0xBB;
constexpr int32_t kVkOemComma = 0xBC;
constexpr int32_t kVkOemMinus = 0xBD;
constexpr int32_t kVkOemPeriod = 0xBE;
constexpr int32_t kVkOem2 = 0xBF;    // /
constexpr int32_t kVkOem3 = 0xC0;    // `
constexpr int32_t kVkOem4 = 0xDB;    // [
constexpr int32_t kVkOem5 = 0xDC;    // backslash
constexpr int32_t kVkOem6 = 0xDD;    // ]
constexpr int32_t kVkOem7 = 0xDE;    // '
constexpr int32_t kVkOem102 = 0xE2;  // the key beside the left Shift of a 102-key keyboard

// One row of the table below: SDL's key and the code it becomes.
struct KeyPair {
  SDL_Keycode Key;
  int32_t VirtualKey;
};

// Several keys may share a code: left and right Shift both give 0x10, so a message cannot tell the
// sides apart. SDL's key codes follow the keyboard layout, so a punctuation key is found by the
// character it gives there, and one whose character has no row gets 0. Letters, digits, function
// keys and keypad digits are computed instead and need no row.
constexpr KeyPair kNamedKeys[] = {
    {SDLK_BACKSPACE, kVkBack},
    {SDLK_TAB, kVkTab},
    {SDLK_RETURN, kVkReturn},
    {SDLK_KP_ENTER, kVkReturn},
    {SDLK_LSHIFT, kVkShift},
    {SDLK_RSHIFT, kVkShift},
    {SDLK_LCTRL, kVkControl},
    {SDLK_RCTRL, kVkControl},
    {SDLK_LALT, kVkMenu},
    {SDLK_RALT, kVkMenu},
    {SDLK_PAUSE, kVkPause},
    {SDLK_ESCAPE, kVkEscape},
    {SDLK_SPACE, kVkSpace},
    {SDLK_PAGEUP, kVkPrior},
    {SDLK_PAGEDOWN, kVkNext},
    {SDLK_END, kVkEnd},
    {SDLK_HOME, kVkHome},
    {SDLK_LEFT, kVkLeft},
    {SDLK_UP, kVkUp},
    {SDLK_RIGHT, kVkRight},
    {SDLK_DOWN, kVkDown},
    {SDLK_INSERT, kVkInsert},
    {SDLK_DELETE, kVkDelete},
    {SDLK_CAPSLOCK, kVkCapital},
    {SDLK_NUMLOCKCLEAR, kVkNumLock},
    {SDLK_SCROLLLOCK, kVkScroll},
    {SDLK_PRINTSCREEN, kVkSnapshot},
    {SDLK_LGUI, kVkLeftWin},
    {SDLK_RGUI, kVkRightWin},
    {SDLK_APPLICATION, kVkApps},
    {SDLK_MENU, kVkApps},
    {SDLK_KP_MULTIPLY, kVkMultiply},
    {SDLK_KP_PLUS, kVkAdd},
    {SDLK_KP_MINUS, kVkSubtract},
    {SDLK_KP_PERIOD, kVkDecimal},
    {SDLK_KP_DECIMAL, kVkDecimal},
    {SDLK_KP_DIVIDE, kVkDivide},
    {SDLK_SEMICOLON, kVkOem1},
    {SDLK_EQUALS, kVkOemPlus},
    {SDLK_COMMA, kVkOemComma},
    {SDLK_MINUS, kVkOemMinus},
    {SDLK_PERIOD, kVkOemPeriod},
    {SDLK_SLASH, kVkOem2},
    {SDLK_BACKQUOTE, kVkOem3},
    {SDLK_LEFTBRACKET, kVkOem4},
    {SDLK_BACKSLASH, kVkOem5},
    {SDLK_RIGHTBRACKET, kVkOem6},
    {SDLK_QUOTE, kVkOem7},
    {SDLK_LESS, kVkOem102},
};

// Keypad digits come in SDL's order 1..9, 0.
int32_t KeypadDigit(SDL_Keycode key) {
  if (key == SDLK_KP_0) return kVkNumpad0;
  // Keypad 7 is six past keypad 1: 0x60 + 1 + 6 = 0x67.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return kVkNumpad0 + 1 + (key - SDLK_KP_1);
  return 0;
}

}  // namespace

int32_t VirtualKeyFor(SDL_Keycode key) {
  // SDL names letters by their small characters, virtual keys by the capitals: SDLK_c gives 0x41 +
  // 2 = 0x43.
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return kVkF1 + (key - SDLK_F1);
  // A range of its own, because SDL's codes for F13 and up do not follow on from F12; one range
  // from F1 would give wrong codes.
  if (key >= SDLK_F13 && key <= SDLK_F24) return kVkF13 + (key - SDLK_F13);
  for (const KeyPair& pair : kNamedKeys) {
    if (pair.Key == key) return pair.VirtualKey;
  }
  // Last resort: its 0 for a key that is no keypad digit becomes the answer for every unknown key.
  return KeypadDigit(key);
}

// Each KMOD mask covers the left and the right key, so either one sets the bit. Caps Lock, Num
// Lock and the GUI keys leave no trace in the result.
int32_t ShiftBitsOfModifiers(uint16_t modifiers) {
  int32_t bits = 0;
  if (modifiers & KMOD_SHIFT) bits |= ssShift;
  if (modifiers & KMOD_ALT) bits |= ssAlt;
  if (modifiers & KMOD_CTRL) bits |= ssCtrl;
  return bits;
}

// Each button is tested by itself because SDL's mask runs left, middle, right and need not match
// the order of the engine's bits. Side buttons give no bit here, though SdlBackend still counts
// them as held when it decides whether a drag is on.
int32_t ShiftBitsOfButtons(uint32_t buttons) {
  int32_t bits = 0;
  if (buttons & SDL_BUTTON_LMASK) bits |= ssLeft;
  if (buttons & SDL_BUTTON_RMASK) bits |= ssRight;
  if (buttons & SDL_BUTTON_MMASK) bits |= ssMiddle;
  return bits;
}

// CursorFor uses the result as an index into its cursor array, so every path must return a real
// system cursor, never a marker for "none".
SDL_SystemCursor SystemCursorFor(int16_t cursor) {
  switch (cursor) {
    case -3:
      return SDL_SYSTEM_CURSOR_CROSSHAIR;  // crCross
    case -4:
      return SDL_SYSTEM_CURSOR_IBEAM;  // crIBeam
    case -5:                           // crSize (old id)
    case -22:
      return SDL_SYSTEM_CURSOR_SIZEALL;  // crSizeAll
    case -6:
      return SDL_SYSTEM_CURSOR_SIZENESW;  // crSizeNESW
    case -7:
      return SDL_SYSTEM_CURSOR_SIZENS;  // crSizeNS
    case -8:
      return SDL_SYSTEM_CURSOR_SIZENWSE;  // crSizeNWSE
    case -9:
      return SDL_SYSTEM_CURSOR_SIZEWE;  // crSizeWE
    case -11:
      return SDL_SYSTEM_CURSOR_WAIT;  // crHourGlass
    case -13:                         // crNoDrop
    case -18:
      return SDL_SYSTEM_CURSOR_NO;  // crNo
    case -19:
      return SDL_SYSTEM_CURSOR_WAITARROW;  // crAppStart
    case -21:
      return SDL_SYSTEM_CURSOR_HAND;  // crHandPoint
    // Takes in zero, positive ids and gaps in the list such as -10.
    default:
      return SDL_SYSTEM_CURSOR_ARROW;  // crDefault, crArrow and the rest
  }
}

}  // namespace kobu
