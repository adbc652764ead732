// What the canvas tests share: a headless engine per test, archives with a few solid and
// patterned pictures, and looks at the canvas windows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fixture/CanvasFixture.h"

namespace kobu {

// Colours, red in the low byte.
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kYellow = 0x00FFFF;
constexpr uint32_t kWhiteColour = 0xFFFFFF;
constexpr uint32_t kBtnFaceColour = 0xF0F0F0;

// A colour of its own for every pixel of a picture of up to 256 × 256.
inline uint32_t PatternColour(int32_t x, int32_t y) {
  return static_cast<uint32_t>(x & 0xFF) | (static_cast<uint32_t>(y & 0xFF) << 8) | 0x800000u;
}

class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override { StartHeadlessEngine(); }
  void TearDown() override { KillAllCanvases(); }

  // A base path no other test of this process uses: the engine keeps an archive open
  // until a record names another path.
  static std::string UniqueArchiveName(const std::string& stem) {
    static int counter = 0;
    return stem + std::to_string(++counter);
  }

  static KobuWindowState WindowOf(KobuCanvas canvas) {
    KobuWindowState state{};
    EXPECT_EQ(KobuHeadless_GetWindow(canvas, &state), 0);
    return state;
  }
  static bool IsVisible(KobuCanvas canvas) { return WindowOf(canvas).Visible != 0; }
  static std::pair<int32_t, int32_t> DisplayMode() {
    int32_t width = -1, height = -1;
    EXPECT_EQ(KobuHeadless_GetDisplayMode(&width, &height), 0);
    return {width, height};
  }
};

}  // namespace kobu
