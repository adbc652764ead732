// The windowing services the engine asks of the platform: windows, message boxes, the
// foreground window, the screen cursor and display modes. The first call that needs a backend
// starts the selected one (headless unless KobuPlatform_SelectBackend chose otherwise and
// that backend is available).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "Geometry.h"
#include "Window.h"

namespace kobu {

// The backend choice, KOBU_BACKEND_AUTO, _HEADLESS or _SDL (platform.h): false for a backend
// that is not built in, and once a backend runs, for any choice that would change it.
bool SelectBackend(int32_t kind);
int32_t BackendInUse();  // KOBU_BACKEND_HEADLESS or _SDL, or 0 before one started

std::unique_ptr<Window> CreatePlatformWindow();  // hidden, 0 × 0 at (0, 0)
Window* FindWindowByTag(uint32_t tag);           // a live window with that tag, or null

// Modal in a real backend; the headless backend records the text.
void ShowMessageBox(std::string_view text);

bool IsForegroundWindow(const Window& window);
Point ScreenCursorPos();

bool TestDisplayMode(int32_t width, int32_t height);    // would the display take this size?
bool ChangeDisplayMode(int32_t width, int32_t height);  // change without storing it
void RestoreDisplayMode();                              // return to the stored mode

}  // namespace kobu
