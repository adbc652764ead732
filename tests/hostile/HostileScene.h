// A small scene that hostile calls are made against: a shown, current canvas with a frame
// picture, a background, and one witness object of its own colour. Whatever a hostile call
// returns, the scene the host already had must still be there in the next frame.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fixture/ArchiveFixture.h"
#include "fixture/CanvasFixture.h"

namespace kobu::hostile {

constexpr uint32_t kFrameGrey = 0x808080;
constexpr uint32_t kBackGreen = 0x00AA00;
constexpr uint32_t kWitnessRed = 0x0000FF;
constexpr uint32_t kKeyWhite = 0xFFFFFF;

// The canvas: an 80 × 60 window, the view at (10, 10) of 60 × 40 over a 40 × 40 workspace
// (the background picture, one tile), the floating-text box at the view's top right. The
// witness is a 6 × 6 red object at workspace (5, 5): window (15, 15) .. (21, 21). Pixels are
// checked at (2, 2) in the frame, (12, 40) in the background and (17, 17) on the witness.
constexpr int32_t kWindowWidth = 80, kWindowHeight = 60;
constexpr int32_t kViewLeft = 10, kViewTop = 10;
constexpr int32_t kWitnessX = 5, kWitnessY = 5;

// A picture of one colour whose bottom-left pixel, its key colour, is white.
inline std::vector<uint32_t> Keyed(int32_t width, int32_t height, uint32_t colour) {
  std::vector<uint32_t> colours(static_cast<size_t>(width) * height, colour);
  colours[static_cast<size_t>(height - 1) * width] = kKeyWhite;
  return colours;
}

inline TestArchive& SceneArchive() {
  static TestArchive archive = [] {
    TestArchive made("hostile");
    made.AddSolid("FRAME", kWindowWidth, kWindowHeight, kFrameGrey)
        .AddSolid("BACK", 40, 40, kBackGreen)
        .Add("WITNESS", 6, 6, Keyed(6, 6, kWitnessRed))
        .Add("STRIP", 32, 8, Keyed(32, 8, 0xFF0000))
        .Add("BUTTON", 40, 10, Keyed(40, 10, 0x00FFFF));
    made.Write();
    return made;
  }();
  return archive;
}

class HostileScene : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadlessEngine();
    SceneArchive();
    TCanvasProperties record = CanvasRecord(SceneArchive().BasePath(), "FRAME", "BACK", kWindowWidth,
                                            kWindowHeight, kViewLeft, kViewTop, 60, 40);
    record.Flags |= cpTextBox;
    record.TextBox = {40, 0, 20, 10, 0, 0x000000, 0xFFFFFF};  // right of every pixel checked
    canvas_ = CreateCanvasOrFail(record);
    ASSERT_EQ(Kobu_CanvasSwitch(canvas_), 0);
    ASSERT_EQ(Kobu_CanvasSetState(canvas_, csShow), 0);
    TObjectInfo witness{};
    witness.Flags = ofObject;
    witness.X = kWitnessX;
    witness.Y = kWitnessY;
    witness.Width = 6;
    witness.Height = 6;
    witness.ImageId = "WITNESS";
    witness.Layer = 5;
    witness_ = Kobu_ObjectCreate(canvas_, &witness);
    ASSERT_GE(witness_, 1);
    ASSERT_EQ(Kobu_Update(), 0);
    ExpectSceneShown("before any hostile call");
  }
  void TearDown() override {
    KillAllCanvases();
    TakeMessageBoxes();
  }

  // The frame picture around the view, the background in it and the witness on it.
  void ExpectSceneShown(const std::string& when) {
    const WindowPixels window = ReadWindow(canvas_);
    ASSERT_EQ(window.Width, kWindowWidth) << when;
    ASSERT_EQ(window.Height, kWindowHeight) << when;
    EXPECT_EQ(window.At(2, 2), kFrameGrey) << when << ": the frame picture";
    EXPECT_EQ(window.At(kViewLeft + 2, kViewTop + 30), kBackGreen) << when << ": the background";
    EXPECT_EQ(window.At(kViewLeft + kWitnessX + 2, kViewTop + kWitnessY + 2), kWitnessRed)
        << when << ": the witness object";
  }

  // The canvas still answers, still draws and still holds the witness.
  void ExpectSceneIntact(const std::string& when) {
    int32_t offset[2] = {-1, -1};
    ASSERT_EQ(Kobu_WorkspaceGetOffset(canvas_, offset), 0) << when << ": the canvas is gone";
    EXPECT_EQ(Kobu_ObjectChange(canvas_, witness_, ocFrame, 0), 0) << when << ": the witness is gone";
    ASSERT_EQ(Kobu_Update(), 0) << when;
    KobuPlatform_ProcessMessages();
    ExpectSceneShown(when);
  }

  KobuCanvas canvas_ = 0;
  int32_t witness_ = 0;
};

// One hostile call, the codes it may answer, and whether the scene survives it unchanged
// (calls that legitimately change the scene, such as a new size, only have to leave a canvas
// that answers).
struct HostileCall {
  const char* Name;
  std::function<int32_t(KobuCanvas canvas, int32_t witness)> Call;
  std::vector<int32_t> Accepted;
  bool SceneStays = true;
};

inline void PrintTo(const HostileCall& call, std::ostream* out) {
  *out << call.Name;
}

inline std::string PrintCallName(const ::testing::TestParamInfo<HostileCall>& info) {
  std::string name = info.param.Name;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

}  // namespace kobu::hostile
