// Windows of the headless backend made directly, for the platform's own tests: each gets a
// fresh tag, so that the host functions of headless.h find it as they find a canvas window.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kobuvideo/headless.h"
#include "kobuvideo/platform.h"
#include "platform/Platform.h"
#include "platform/Window.h"

namespace kobu {

class HeadlessDesktop : public ::testing::Test {
 protected:
  // Leaves the virtual desktop as a test expects to find it: no queued message, no recorded
  // message box, every display mode accepted and the stored one in force, no foreground
  // window, the clock running.
  void SetUp() override {
    ASSERT_EQ(KobuPlatform_SelectBackend(KOBU_BACKEND_HEADLESS), 0);
    KobuPlatform_ProcessMessages();
    char drain[1];
    KobuHeadless_TakeMessageBoxes(drain, sizeof drain);
    ASSERT_EQ(KobuHeadless_SetDisplayModes(nullptr, -1), 0);
    RestoreDisplayMode();
    ASSERT_EQ(KobuHeadless_SetForeground(0), 0);
    ASSERT_EQ(KobuHeadless_SetClock(0, -1), 0);
  }

  // A window at (left, top) of width × height, tagged, with an empty update area.
  std::unique_ptr<Window> MakeWindow(int32_t left, int32_t top, int32_t width, int32_t height,
                                     bool visible = true) {
    std::unique_ptr<Window> window = CreatePlatformWindow();
    window->SetTag(NextTag());
    window->SetPosition(left, top);
    window->SetSize(width, height);
    window->SetVisible(visible);
    window->Validate(Rect{0, 0, width, height});
    return window;
  }

  static uint32_t NextTag() {
    static uint32_t tag = 1000;
    return ++tag;
  }

  // The window's picture through KobuHeadless_ReadPixels: colours with red in the low byte.
  static std::vector<uint32_t> ReadPixels(const Window& window) {
    std::vector<uint32_t> pixels(static_cast<size_t>(window.Width()) * window.Height());
    EXPECT_EQ(KobuHeadless_ReadPixels(window.Tag(), pixels.data(), window.Width(), window.Height()), 0);
    return pixels;
  }

  // Message boxes since the last call, one string each.
  static std::vector<std::string> TakeMessageBoxes() {
    std::vector<char> buffer(16384);
    const int32_t count = KobuHeadless_TakeMessageBoxes(buffer.data(), static_cast<int32_t>(buffer.size()));
    std::vector<std::string> texts;
    std::string text;
    for (const char* c = buffer.data(); *c != '\0'; ++c) {
      if (*c == '\n') {
        texts.push_back(text);
        text.clear();
      } else {
        text.push_back(*c);
      }
    }
    EXPECT_EQ(static_cast<size_t>(count), texts.size());
    return texts;
  }
};

}  // namespace kobu
