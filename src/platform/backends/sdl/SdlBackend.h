// The SDL2 backend: real windows on the desktop's display (X11 or Wayland). Each canvas window
// is a borderless SDL window whose window surface is its drawing surface; the system's events
// become the messages of the common queue when the host pumps them.
#pragma once

#include <SDL.h>

#include <array>
#include <string_view>

#include "platform/Backend.h"

namespace kobu {

class SdlWindow;

class SdlBackend final : public Backend {
 public:
  SdlBackend();  // the video subsystem is running (CreateSdlBackend checks that it starts)
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  int32_t Kind() const override;
  std::unique_ptr<Window> CreateWindow() override;
  void ShowMessageBox(std::string_view text) override;
  bool IsForegroundWindow(const Window& window) const override;
  Point ScreenCursorPos() const override;
  bool TestDisplayMode(int32_t width, int32_t height) override;
  bool ChangeDisplayMode(int32_t width, int32_t height) override;
  void RestoreDisplayMode() override;
  void GatherEvents() override;

  // Called by the windows: the system cursor for a cursor id, and which window appeared last
  // (the one a display-mode change puts into full-screen mode).
  SDL_Cursor* CursorFor(int16_t cursor);
  void WindowShown(const SdlWindow& window);

 private:
  void TranslateEvent(const SDL_Event& event);
  void TranslateWindowEvent(const SDL_WindowEvent& event);
  void TranslateMotion(const SDL_MouseMotionEvent& event);
  void TranslateButton(const SDL_MouseButtonEvent& event);
  void TranslateKeyUp(const SDL_KeyboardEvent& event);
  int32_t ModifierBits() const;

  std::array<SDL_Cursor*, SDL_NUM_SYSTEM_CURSORS> cursors_{};
  uint64_t lastShown_ = 0;   // serial of the window shown last
  uint64_t fullScreen_ = 0;  // serial of the window in full-screen mode, 0: none
  uint16_t modifiers_ = 0;   // SDL key modifiers as of the event being translated
  uint32_t buttons_ = 0;     // SDL button mask as of the event being translated
};

// The SDL backend when it is the one in use, else null. Starts nothing.
SdlBackend* ActiveSdl();

}  // namespace kobu
