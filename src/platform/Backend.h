// What a windowing backend provides: windows, message boxes, the foreground window, the screen
// cursor and display modes. Platform.cpp starts one backend on first use and routes the
// services of Platform.h to it; the message queue (MessageQueue.h) is common to all.
//
// A new backend implements this interface, a Window subclass, and a factory declared below;
// StartBackend in Platform.cpp is where the automatic choice asks for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "Geometry.h"
#include "Window.h"

namespace kobu {

class HeadlessBackend;

class Backend {
 public:
  virtual ~Backend() = default;

  // KOBU_BACKEND_HEADLESS or KOBU_BACKEND_SDL (platform.h).
  virtual int32_t Kind() const = 0;

  virtual std::unique_ptr<Window> CreateWindow() = 0;  // hidden, 0 × 0 at (0, 0)
  virtual void ShowMessageBox(std::string_view text) = 0;
  virtual bool IsForegroundWindow(const Window& window) const = 0;
  virtual Point ScreenCursorPos() const = 0;
  virtual bool TestDisplayMode(int32_t width, int32_t height) = 0;
  virtual bool ChangeDisplayMode(int32_t width, int32_t height) = 0;
  virtual void RestoreDisplayMode() = 0;

  // Turns the system's pending events into posted messages (PostWindowMessage) and update
  // areas; KobuPlatform_ProcessMessages calls it before dispatching. Headless: nothing to do.
  virtual void GatherEvents() {}

  // The headless backend's own controls, or null for any other backend.
  virtual HeadlessBackend* AsHeadless() { return nullptr; }
};

std::unique_ptr<Backend> CreateHeadlessBackend();
#ifdef KOBU_HAVE_SDL
// Null when no display answers.
std::unique_ptr<Backend> CreateSdlBackend();
#endif

// The backend in use, or null before one started (starting one is Platform.cpp's job).
Backend* ActiveBackend();
// The backend in use, starting the selected one first when none runs yet.
Backend& RunningBackend();

}  // namespace kobu
