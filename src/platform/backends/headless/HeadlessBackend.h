// The headless backend: windows are in-memory pictures on a virtual desktop. Input is posted
// by the caller, message boxes are recorded instead of shown, and the foreground window, the
// screen cursor and the display modes are whatever the caller set.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Backend.h"
#include "platform/MessageQueue.h"

namespace kobu {

class HeadlessBackend final : public Backend {
 public:
  int32_t Kind() const override;
  std::unique_ptr<Window> CreateWindow() override;
  void ShowMessageBox(std::string_view text) override;
  bool IsForegroundWindow(const Window& window) const override;
  Point ScreenCursorPos() const override { return cursor_; }
  bool TestDisplayMode(int32_t width, int32_t height) override;
  bool ChangeDisplayMode(int32_t width, int32_t height) override;
  void RestoreDisplayMode() override { mode_ = Size{}; }
  HeadlessBackend* AsHeadless() override { return this; }

  // Queues input for the window as a desktop would deliver it: nothing reaches a hidden
  // window, a pointer message moves the screen cursor and reaches the window only inside its
  // shape. False when the message was dropped.
  bool PostInput(const Window& window, const Message& message);

  // Null: no window is the foreground window. A hidden window cannot be it.
  void SetForeground(const Window* window);
  void SetCursorPos(Point position) { cursor_ = position; }

  // The sizes a display-mode test accepts; none given: every size.
  void SetDisplayModes(std::optional<std::vector<Size>> sizes) { modes_ = std::move(sizes); }
  Size DisplayMode() const { return mode_; }  // 0 × 0 while the stored mode is in force

  // The texts shown since the last take, oldest first; the newest kMessageBoxLimit of them.
  static constexpr size_t kMessageBoxLimit = 1000;
  std::vector<std::string> TakeMessageBoxes();
  size_t MessageBoxCount() const { return messageBoxes_.size(); }

  // Called by the headless windows when they are shown or hidden.
  void WindowShown(const Window& window) { foreground_ = window.Serial(); }
  void WindowHidden(const Window& window);

 private:
  uint64_t foreground_ = 0;  // serial number, 0: none
  Point cursor_;
  std::optional<std::vector<Size>> modes_;
  Size mode_;
  std::vector<std::string> messageBoxes_;
};

// The headless backend when it is the one in use, else null. Starts nothing.
HeadlessBackend* ActiveHeadless();

}  // namespace kobu
