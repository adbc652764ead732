// A canvas for control tests: 160 × 100 at (0, 0), the view on its right (100, 0, 60 × 100),
// controls on the frame picture at its left. The frame picture gives every pixel a colour of
// its own, (x, y, 50), so a snapshot of it shows wherever it lies over another picture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixture/CanvasFixture.h"

namespace kobu {

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
  return r | (g << 8) | (b << 16);
}

constexpr int32_t kWindowWidth = 160;
constexpr int32_t kWindowHeight = 100;
constexpr uint32_t kKey = Rgb(128, 128, 128);  // the bottom-left pixel of every strip frame
constexpr uint32_t kFrameBlue = 50;
constexpr uint32_t kOtherFrameBlue = 150;

inline uint32_t FrameColour(int32_t x, int32_t y, uint32_t blue = kFrameBlue) {
  return Rgb(static_cast<uint32_t>(x), static_cast<uint32_t>(y), blue);
}

inline std::vector<uint32_t> FramePattern(uint32_t blue) {
  std::vector<uint32_t> colours;
  for (int32_t y = 0; y < kWindowHeight; ++y)
    for (int32_t x = 0; x < kWindowWidth; ++x) colours.push_back(FrameColour(x, y, blue));
  return colours;
}

// A strip of frames of width × height, frame k solid colours[k] but for its bottom-left pixel,
// which is kKey.
inline std::vector<uint32_t> StripPattern(const std::vector<uint32_t>& colours, int32_t width, int32_t height,
                                          int32_t totalWidth) {
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < totalWidth; ++x) {
      const size_t frame = static_cast<size_t>(x / width);
      const bool corner = x % width == 0 && y == height - 1;
      pixels.push_back(corner ? kKey : colours[std::min(frame, colours.size() - 1)]);
    }
  return pixels;
}

// Colours of the button strip's frames.
inline const std::vector<uint32_t>& ButtonColours() {
  static const std::vector<uint32_t> colours = {Rgb(200, 0, 0),   Rgb(0, 200, 0),   Rgb(0, 0, 200),
                                                Rgb(200, 200, 0), Rgb(0, 200, 200), Rgb(200, 0, 200)};
  return colours;
}

inline TestArchive& ControlArchive() {
  static TestArchive archive = [] {
    TestArchive a("controls");
    a.Add("FRAME", kWindowWidth, kWindowHeight, FramePattern(kFrameBlue));
    a.Add("FRAME2", kWindowWidth, kWindowHeight, FramePattern(kOtherFrameBlue));
    a.AddSolid("BACK", 8, 8, Rgb(0, 90, 0));
    // 100 pixels: three whole frames of 30 and a part of a fourth.
    a.Add("STRIP", 100, 8,
          StripPattern({Rgb(250, 0, 0), Rgb(0, 250, 0), Rgb(0, 0, 250), Rgb(9, 9, 9)}, 30, 8, 100));
    for (int32_t frames = 2; frames <= 6; ++frames) {
      const std::vector<uint32_t> colours(ButtonColours().begin(), ButtonColours().begin() + frames);
      a.Add("BUTTON" + std::to_string(frames), frames * 10, 8, StripPattern(colours, 10, 8, frames * 10));
    }
    a.Add("HOTPIC", 20, 10, StripPattern({Rgb(10, 20, 30)}, 20, 10, 20));
    a.Write();
    return a;
  }();
  return archive;
}

class ControlScene : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadlessEngine(1000);
    TCanvasProperties record = CanvasRecord(ControlArchive().BasePath(), "FRAME", "BACK", kWindowWidth,
                                            kWindowHeight, 100, 0, 60, 100);
    canvas_ = CreateCanvasOrFail(record);
    ASSERT_EQ(Kobu_CanvasSwitch(canvas_), 0);
    ASSERT_EQ(Kobu_CanvasSetState(canvas_, 1), 0);
    TakeMessageBoxes();
    Frame();
  }
  void TearDown() override { KillAllCanvases(); }

  // The messages posted so far, then one frame.
  void Frame() {
    KobuPlatform_ProcessMessages();
    ASSERT_EQ(Kobu_Update(), 0);
  }
  uint32_t At(int32_t x, int32_t y) const { return ReadWindow(canvas_).At(x, y); }
  // Whether the window shows the frame picture over the whole rectangle.
  ::testing::AssertionResult ShowsFrame(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                        uint32_t blue = kFrameBlue) const {
    const WindowPixels window = ReadWindow(canvas_);
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = left; x < right; ++x)
        if (window.At(x, y) != FrameColour(x, y, blue))
          return ::testing::AssertionFailure()
                 << "pixel (" << x << ", " << y << ") is " << std::hex << window.At(x, y);
    return ::testing::AssertionSuccess();
  }
  // Whether the rectangle shows colour, but for its bottom-left pixel, which shows the frame.
  ::testing::AssertionResult ShowsStripFrame(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                             uint32_t colour) const {
    const WindowPixels window = ReadWindow(canvas_);
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = left; x < right; ++x) {
        const bool corner = x == left && y == bottom - 1;
        const uint32_t expected = corner ? FrameColour(x, y) : colour;
        if (window.At(x, y) != expected)
          return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                               << window.At(x, y) << ", not " << expected;
      }
    return ::testing::AssertionSuccess();
  }

  KobuCanvas canvas_ = 0;
};

inline TControlInfo StripInfo(int32_t x, int32_t y, int32_t width, int32_t height, const char* imageId,
                              int32_t frame = 0) {
  TControlInfo info{};
  info.Kind = ckFrameStrip;
  info.X = x;
  info.Y = y;
  info.Width = width;
  info.Height = height;
  info.ImageId = imageId;
  info.Frame = frame;
  return info;
}

inline TControlInfo HotAreaInfo(int32_t x, int32_t y, int32_t width, int32_t height, TControlHandler handler,
                                const char* imageId = nullptr, int32_t userData = 0) {
  TControlInfo info{};
  info.Kind = ckHotArea;
  info.X = x;
  info.Y = y;
  info.Width = width;
  info.Height = height;
  info.ImageId = imageId;
  info.UserData = userData;
  info.u1.Handler = handler;
  return info;
}

inline TControlInfo LabelInfo(int32_t x, int32_t y, const char* text, uint32_t colour, uint32_t font = 0) {
  TControlInfo info{};
  info.Kind = ckTextLabel;
  info.X = x;
  info.Y = y;
  info.u1.Text = text;
  info.u2.FontHandle = font;
  info.TextColour = colour;
  return info;
}

inline TControlInfo ButtonInfo(int32_t x, int32_t y, const char* imageId, int32_t hoverFrames,
                               TButtonClickProc onClick, int32_t userData = 0) {
  TControlInfo info{};
  info.Kind = ckAnimButton;
  info.X = x;
  info.Y = y;
  info.Width = 10;
  info.Height = 8;
  info.ImageId = imageId;
  info.UserData = userData;
  info.u1.HoverFrames = hoverFrames;
  info.u2.OnClick = onClick;
  return info;
}

}  // namespace kobu
