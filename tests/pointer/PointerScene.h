// A canvas for pointer tests: 200 × 120 at (0, 0), the view at (60, 10) of 130 × 100 onto a
// workspace of 300 × 200; hot areas lie on the frame picture left of the view. Every call the
// engine makes to the host is recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "fixture/CanvasFixture.h"

namespace kobu {

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
  return r | (g << 8) | (b << 16);
}

constexpr int32_t kViewLeft = 60, kViewTop = 10, kViewWidth = 130, kViewHeight = 100;
constexpr uint32_t kSolid = Rgb(200, 30, 30);
constexpr uint32_t kHole = Rgb(1, 2, 3);  // the key colour of the object pictures

// 20 × 20, solid but for a transparent 5 × 5 corner at the bottom left.
inline std::vector<uint32_t> BlockPicture() {
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) pixels.push_back(x < 5 && y >= 15 ? kHole : kSolid);
  return pixels;
}

// Two frames of 20 × 20: frame 0 as BlockPicture, frame 1 transparent on its left half.
inline std::vector<uint32_t> TwoFramePicture() {
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const bool hole = x < 20 ? (x < 5 && y >= 15) : x < 30;
      pixels.push_back(hole ? kHole : kSolid);
    }
  return pixels;
}

constexpr uint32_t kOtherKey = Rgb(9, 90, 9);  // the key colour of frame 1 of KeyedPicture
constexpr uint32_t kUnderKey = Rgb(50, 50, 50);

// Two frames of 20 × 20 with keys of their own: frame 0 as BlockPicture; frame 1 keyed by
// kOtherKey, which fills its left half, and with a 5 × 5 patch of kHole at (12, 2) on its right
// half, which that frame shows.
inline std::vector<uint32_t> KeyedPicture() {
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      if (x < 20) {
        pixels.push_back(x < 5 && y >= 15 ? kHole : kSolid);
      } else {
        const int32_t fx = x - 20;
        const bool patch = fx >= 12 && fx < 17 && y >= 2 && y < 7;
        pixels.push_back(fx < 10 ? kOtherKey : patch ? kHole : kSolid);
      }
    }
  return pixels;
}

// 20 × 40: BlockPicture on top of 20 rows of kUnderKey, for an object 20 high that shows the
// top half only.
inline std::vector<uint32_t> TallPicture() {
  std::vector<uint32_t> pixels = BlockPicture();
  pixels.insert(pixels.end(), 20 * 20, kUnderKey);
  return pixels;
}

// A button strip of three frames of 10 × 8: one hover frame, two press frames.
inline std::vector<uint32_t> ButtonPicture() {
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 30; ++x)
      pixels.push_back(x % 10 == 0 && y == 7 ? kHole : Rgb(0, 0, 80 * (x / 10 + 1)));
  return pixels;
}

inline TestArchive& PointerArchive() {
  static TestArchive archive = [] {
    TestArchive a("pointer");
    a.AddSolid("FRAME", 200, 120, Rgb(70, 70, 70));
    a.AddSolid("FRAME2", 200, 120, Rgb(20, 20, 120));
    a.AddSolid("BACK", 300, 200, Rgb(0, 60, 0));
    a.Add("BLOCK", 20, 20, BlockPicture());
    a.Add("TWOFRAMES", 40, 20, TwoFramePicture());
    a.Add("BUTTON", 30, 8, ButtonPicture());
    a.Add("KEYED", 40, 20, KeyedPicture());
    a.Add("TALL", 20, 40, TallPicture());
    a.Write();
    return a;
  }();
  return archive;
}

struct PointerCall {
  KobuCanvas Canvas;
  int32_t X, Y, Flags, Object;
  void* UserData;
  friend bool operator==(const PointerCall&, const PointerCall&) = default;
};

struct AreaCall {
  KobuCanvas Canvas;
  int32_t Id, Flags;
  bool HasPosition;
  int32_t X, Y, UserData;
  friend bool operator==(const AreaCall&, const AreaCall&) = default;
};

// The calls, and what a test wants done from inside them.
struct HostLog {
  std::vector<PointerCall> Pointer;
  std::vector<AreaCall> Areas;
  std::function<void(const PointerCall&)> OnPointer;
  std::function<void(const AreaCall&)> OnArea;
};
inline HostLog& Log() {
  static HostLog log;
  return log;
}

inline void KOBU_CALL RecordPointer(KobuCanvas canvas, int32_t x, int32_t y, int32_t flags, int32_t object,
                                    void* userData) {
  const PointerCall call{canvas, x, y, flags, object, userData};
  Log().Pointer.push_back(call);
  if (Log().OnPointer) Log().OnPointer(call);
}

inline void KOBU_CALL RecordArea(KobuCanvas canvas, int32_t id, int32_t flags, const int32_t* position,
                                 int32_t userData) {
  const AreaCall call{
      canvas,  id, flags, position != nullptr, position ? position[0] : 0, position ? position[1] : 0,
      userData};
  Log().Areas.push_back(call);
  if (Log().OnArea) Log().OnArea(call);
}

inline int gUserData = 0;

class PointerScene : public ::testing::Test {
 protected:
  void SetUp() override {
    Log() = HostLog{};
    StartHeadlessEngine(1000);
    TCanvasProperties record = CanvasRecord(PointerArchive().BasePath(), "FRAME", "BACK", 200, 120, kViewLeft,
                                            kViewTop, kViewWidth, kViewHeight);
    record.Flags |= cpWorkspaceSize | cpCallbacks | cpUserData;
    record.WorkspaceWidth = 300;
    record.WorkspaceHeight = 200;
    record.OnPointer = RecordPointer;
    record.UserData = &gUserData;
    canvas_ = CreateCanvasOrFail(record);
    ASSERT_EQ(Kobu_CanvasSwitch(canvas_), 0);
    ASSERT_EQ(Kobu_CanvasSetState(canvas_, 1), 0);
    Frame();
  }
  void TearDown() override {
    KillAllCanvases();
    Log() = HostLog{};
  }

  void Frame() {
    KobuPlatform_ProcessMessages();
    Kobu_Update();
  }
  void Move(int32_t x, int32_t y) {
    ASSERT_EQ(KobuHeadless_PostMouseMove(canvas_, x, y, 0), 0);
    KobuPlatform_ProcessMessages();
  }
  void Press(int32_t x, int32_t y, int32_t button = KOBU_BUTTON_LEFT, int32_t shift = KOBU_LEFT) {
    ASSERT_EQ(KobuHeadless_PostMouseDown(canvas_, button, shift, x, y), 0);
    KobuPlatform_ProcessMessages();
  }
  void Release(int32_t x, int32_t y, int32_t button = KOBU_BUTTON_LEFT) {
    ASSERT_EQ(KobuHeadless_PostMouseUp(canvas_, button, 0, x, y), 0);
    KobuPlatform_ProcessMessages();
  }
  // An object of the archive at workspace (x, y).
  int32_t AddObject(int32_t x, int32_t y, int32_t layer, const char* id = "BLOCK", uint8_t clickable = 1,
                    int32_t baseline = 0) {
    TObjectInfo info{};
    info.Flags = ofObject;
    info.X = x;
    info.Y = y;
    info.Width = 20;
    info.Height = 20;
    info.ImageId = id;
    info.Layer = layer;
    info.Baseline = baseline;
    info.Clickable = clickable;
    const int32_t index = Kobu_ObjectCreate(canvas_, &info);
    EXPECT_GE(index, 1);
    EXPECT_LT(index, errNoObject);
    return index;
  }
  int32_t AddHotArea(int32_t x, int32_t y, int32_t width, int32_t height, int32_t userData = 0) {
    TControlInfo info{};
    info.Kind = ckHotArea;
    info.X = x;
    info.Y = y;
    info.Width = width;
    info.Height = height;
    info.UserData = userData;
    info.u1.Handler = RecordArea;
    const int32_t id = Kobu_ControlCreate(canvas_, &info);
    EXPECT_GE(id, 1);
    EXPECT_LE(id, 128);
    return id;
  }
  // The window point that shows workspace point (x, y) at offset (0, 0).
  static int32_t WindowX(int32_t x) { return x + kViewLeft; }
  static int32_t WindowY(int32_t y) { return y + kViewTop; }

  KobuCanvas canvas_ = 0;
};

}  // namespace kobu
