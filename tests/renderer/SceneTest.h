// A test fixture with one shown, current canvas over the scene pictures, and the model of
// what it must show: the test changes both, and Frame() checks the window against the model.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "renderer/SceneModel.h"
#include "renderer/ScenePictures.h"

namespace kobu::model {

// Pictures with one colour and a key pixel (bottom-left) of another, for layer-order cases.
inline std::vector<uint32_t> SolidWithKey(int32_t width, int32_t height, uint32_t colour, uint32_t key) {
  std::vector<uint32_t> colours(static_cast<size_t>(width) * height, colour);
  colours[static_cast<size_t>(height - 1) * width] = key;
  return colours;
}

constexpr uint32_t kRed = 0x0000C0, kGreen = 0x00C000, kBlue = 0xC00000, kKey = 0xF0F0F0;

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadlessEngine();
    AddScenePictures(archive_, 96, 72);
    archive_.Add("RED", 40, 40, SolidWithKey(40, 40, kRed, kKey));
    archive_.Add("GREEN", 40, 40, SolidWithKey(40, 40, kGreen, kKey));
    archive_.Add("BLUE", 40, 40, SolidWithKey(40, 40, kBlue, kKey));
    archive_.Add("FRAME2", 96, 72, Pattern(96, 72, 77));  // another frame picture
    setup_.Archive = archive_.Write();
    setup_.Frame = "FRAME";
    setup_.Background = "TILE";
  }
  void TearDown() override { KillAllCanvases(); }

  // Creates the canvas (after the test adjusted setup_), current and shown, and its model.
  void StartCanvas() {
    TCanvasProperties record = setup_.Record();
    canvas_ = CreateCanvasOrFail(record);
    ASSERT_EQ(Kobu_CanvasSwitch(canvas_), 0);
    ASSERT_EQ(Kobu_CanvasSetState(canvas_, csShow), 0);
    model_ = std::make_unique<SceneModel>(archive_, setup_);
    ASSERT_EQ(Kobu_Update(), 0);
  }

  // Creates an object on the canvas and in the model; the index must be the expected one.
  int32_t Create(const std::string& picture, int32_t x, int32_t y, int32_t width, int32_t height,
                 int32_t layer = 10, int32_t baseline = 0, int32_t frame = 0) {
    const TObjectInfo info = ObjectRecord(picture.c_str(), x, y, width, height, layer, baseline, frame);
    const int32_t n = Kobu_ObjectCreate(canvas_, &info);
    EXPECT_GE(n, 1);
    EXPECT_LT(n, 0x7FFFFF00);
    model_->Create(n, picture, x, y, width, height, layer, baseline, frame);
    return n;
  }
  void Move(int32_t n, int32_t x, int32_t y) {
    EXPECT_EQ(Kobu_ObjectChange(canvas_, n, ocMove, Packed(x, y)), 0);
    model_->Move(n, x, y);
  }
  void SetFrame(int32_t n, int32_t frame) {
    EXPECT_EQ(Kobu_ObjectChange(canvas_, n, ocFrame, frame), 0);
    model_->SetFrame(n, frame);
  }
  void SetLayer(int32_t n, int32_t layer) {
    EXPECT_EQ(Kobu_ObjectChange(canvas_, n, ocLayer, layer), 0);
    model_->SetLayer(n, layer);
  }
  // Gives the canvas another frame picture, which asks for a full redraw; the model too.
  void ChangeFramePicture(const char* imageId) {
    TCanvasProperties record{};
    record.Flags = cpFramePicture;
    record.FrameImageId = imageId;
    ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &record), 0);
    model_->SetFramePicture(imageId);
  }
  void Kill(int32_t n) {
    EXPECT_EQ(Kobu_ObjectKill(canvas_, n), 0);
    model_->Kill(n);
  }

  // One frame; the window must then show the model's scene.
  ::testing::AssertionResult Frame() {
    if (const int32_t result = Kobu_Update(); result != 0) {
      return ::testing::AssertionFailure() << "Kobu_Update returned " << std::hex << result;
    }
    return SamePixels(ReadWindow(canvas_), model_->Compose());
  }

  // The window's colour at a workspace point (the view at offset 0 shows it).
  uint32_t ShownAt(int32_t x, int32_t y) {
    return ReadWindow(canvas_).At(x + setup_.ViewLeft, y + setup_.ViewTop);
  }

  TestArchive archive_{"scene_test"};
  CanvasSetup setup_;
  KobuCanvas canvas_ = 0;
  std::unique_ptr<SceneModel> model_;
};

}  // namespace kobu::model
