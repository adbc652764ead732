// The frame renderer: full redraws, what a frame transfers to the window, scrolling, the view
// outline, a canvas without frame picture, and frames that fail.
#include <gtest/gtest.h>

#include <climits>

#include "renderer/SceneTest.h"

namespace kobu::model {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int32_t kKeyD = 0x44;

class Renderer : public SceneTest {
 protected:
  // Ctrl+Alt+D: from now on each partial frame blanks the window before its transfer, so
  // that only what the frame copies to the window shows.
  void ShowRedraws() {
    ASSERT_EQ(KobuHeadless_PostKeyUp(canvas_, kKeyD, KOBU_CTRL | KOBU_ALT), 0);
    KobuPlatform_ProcessMessages();
  }

  // The window as it must look when only the window rectangle r was transferred.
  WindowPixels OnlyTransferred(const TestRect& r) {
    WindowPixels expected = model_->Compose();
    for (int32_t y = 0; y < expected.Height; ++y) {
      for (int32_t x = 0; x < expected.Width; ++x) {
        if (x < r.Left || x >= r.Right || y < r.Top || y >= r.Bottom) {
          expected.Colours[static_cast<size_t>(y) * expected.Width + x] = kWhite;
        }
      }
    }
    return expected;
  }

  TestRect WindowRectOf(int32_t x, int32_t y, int32_t width, int32_t height) {
    const int32_t left = std::max(0, x + setup_.ViewLeft), top = std::max(0, y + setup_.ViewTop);
    return {left, top, std::min(setup_.Width, x + width + setup_.ViewLeft),
            std::min(setup_.Height, y + height + setup_.ViewTop)};
  }
};

TEST_F(Renderer, TheFirstFrameShowsTheFramePictureAndTheView) {
  StartCanvas();
  EXPECT_TRUE(SamePixels(ReadWindow(canvas_), model_->Compose()));
  Create("WALK", 3, 3, 8, 6);
  EXPECT_TRUE(Frame());
}

TEST_F(Renderer, AFrameWithNothingPendingTransfersNothing) {
  StartCanvas();
  Create("WALK", 3, 3, 8, 6);
  ASSERT_TRUE(Frame());
  ShowRedraws();
  ASSERT_EQ(Kobu_Update(), 0);
  KobuWindowState state{};
  ASSERT_EQ(KobuHeadless_GetWindow(canvas_, &state), 0);
  EXPECT_EQ(state.UpdatePending, 0);
  EXPECT_TRUE(SamePixels(ReadWindow(canvas_), OnlyTransferred({0, 0, 0, 0})));
}

TEST_F(Renderer, AChangeTransfersOnlyTheRectanglesItTouched) {
  StartCanvas();
  const int32_t n = Create("WALK", 3, 3, 8, 6);
  ASSERT_TRUE(Frame());
  ShowRedraws();
  SetFrame(n, 2);
  ASSERT_EQ(Kobu_Update(), 0);
  EXPECT_TRUE(SamePixels(ReadWindow(canvas_), OnlyTransferred(WindowRectOf(3, 3, 8, 6))));
  // A move transfers the bounding rectangle of its old and new place.
  Move(n, 20, 9);
  ASSERT_EQ(Kobu_Update(), 0);
  EXPECT_TRUE(SamePixels(ReadWindow(canvas_), OnlyTransferred(WindowRectOf(3, 3, 25, 12))));
  // An object wholly outside the view, beyond the window too, transfers nothing.
  const int32_t far = Create("GEM", 120, 100, 5, 9);
  ASSERT_EQ(Kobu_Update(), 0);
  EXPECT_TRUE(SamePixels(ReadWindow(canvas_), OnlyTransferred({0, 0, 0, 0})));
  SetFrame(far, 1);
  ASSERT_EQ(Kobu_Update(), 0);
  EXPECT_TRUE(SamePixels(ReadWindow(canvas_), OnlyTransferred({0, 0, 0, 0})));
}

// Objects drawn where they were restored and objects drawn elsewhere, in one frame: every one
// shows, whether it moved onto empty background, onto another or stayed and changed frame.
TEST_F(Renderer, MovesAndNewFramesOfLoneAndOverlappingObjectsShowInTheirFrame) {
  StartCanvas();
  const int32_t lone = Create("WALK", 3, 3, 8, 6);
  const int32_t low = Create("BLOCK", 30, 20, 10, 10, 4);
  const int32_t high = Create("GEM", 34, 22, 5, 9, 6);
  ASSERT_TRUE(Frame());
  Move(lone, 14, 30);  // away from everything
  ASSERT_TRUE(Frame());
  SetFrame(lone, 1);
  Move(high, 50, 5);
  ASSERT_TRUE(Frame());
  Move(high, 33, 21);  // back onto low, which stays
  SetFrame(low, 2);
  ASSERT_TRUE(Frame());
}

// A heap of objects on one spot: a change restores and redraws all of them, so the window's
// update area is made of pieces lying many deep.
TEST_F(Renderer, AChangeInAHeapOfObjectsShowsTheWholeHeap) {
  StartCanvas();
  std::vector<int32_t> heap;
  for (int32_t k = 0; k < 12; ++k) heap.push_back(Create(k % 2 ? "BLOCK" : "WALK", 20 + k % 3, 14 + k % 4, 10, 8, k));
  ASSERT_TRUE(Frame());
  Move(heap[0], 23, 16);
  ASSERT_TRUE(Frame());
  SetFrame(heap[5], 3);
  Move(heap[11], 18, 13);
  ASSERT_TRUE(Frame());
}

TEST_F(Renderer, APaintMessageTransfersWhatTheWindowSystemAsksFor) {
  StartCanvas();
  Create("WALK", 3, 3, 8, 6);
  ASSERT_TRUE(Frame());
  ShowRedraws();
  ASSERT_EQ(KobuHeadless_Expose(canvas_, 30, 20, 50, 60), 0);
  KobuPlatform_ProcessMessages();
  EXPECT_TRUE(SamePixels(ReadWindow(canvas_), OnlyTransferred({30, 20, 50, 60})));
}

TEST_F(Renderer, ScrollingWithChangesInTheSameFrame) {
  StartCanvas();
  const int32_t a = Create("BLOCK", 10, 10, 10, 10);
  const int32_t b = Create("GEM", 50, 30, 5, 9);
  ASSERT_TRUE(Frame());
  for (const auto& [x, y] : {std::pair{5, 3}, std::pair{-7, -5}, std::pair{120, 90}, std::pair{40, 30}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, x, y), 0);
    model_->Scroll(x, y);
    Move(a, std::max(0, x + 8), std::max(0, y + 4));  // a packed position is never negative
    SetFrame(b, (x + y) & 3);
    ASSERT_TRUE(Frame());
    Move(b, x + 30, y + 20);  // the next partial frame uses the new view position
    ASSERT_TRUE(Frame());
  }
}

TEST_F(Renderer, TheViewOutlineClipsTheView) {
  // A star crossing itself: its middle is outside by the even-odd rule. Slanted edges have
  // one odd and one even coordinate difference, so no pixel centre lies on them.
  setup_.Outline = {ModelPolygon{{{10, 50}, {40, 7}, {69, 50}, {6, 21}, {73, 22}}},
                    ModelPolygon{{{60, 40}, {80, 40}, {80, 60}, {60, 60}}}};
  StartCanvas();
  const int32_t a = Create("RED", 0, 0, 40, 40);
  const int32_t b = Create("BLOCK", 45, 30, 10, 10);
  ASSERT_TRUE(Frame());
  Move(a, 20, 5);
  SetFrame(b, 1);
  ASSERT_TRUE(Frame());
  ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, 3, 2), 0);
  model_->Scroll(3, 2);
  ASSERT_TRUE(Frame());
  Kill(a);
  EXPECT_TRUE(Frame());
}

TEST_F(Renderer, AnUntiledBackgroundGivesTheWorkspaceItsSize) {
  setup_.Background = "BACK";
  setup_.Tile = false;
  StartCanvas();
  Create("WALK", 100, 80, 8, 6);
  ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, 80, 60), 0);  // the view reaches past the workspace
  model_->Scroll(80, 60);
  EXPECT_TRUE(Frame());
}

TEST_F(Renderer, ACanvasWithoutFramePictureShowsItsWindowColourAroundTheView) {
  StartCanvas();
  TCanvasProperties colour{};
  colour.Flags = cpWindowColour;
  colour.WindowColour = 0x336699;
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &colour), 0);
  // A frame picture that cannot be found leaves the canvas without one.
  TakeMessageBoxes();
  TCanvasProperties none{};
  none.Flags = cpFramePicture;
  none.FrameImageId = "NOPE";
  EXPECT_EQ(Kobu_CanvasSetProperties(canvas_, &none), errFailed);
  TakeMessageBoxes();
  Create("WALK", 3, 3, 8, 6);
  ASSERT_EQ(Kobu_Update(), 0);
  const WindowPixels window = ReadWindow(canvas_);
  const WindowPixels scene = model_->Compose();
  for (int32_t y = 0; y < window.Height; ++y) {
    for (int32_t x = 0; x < window.Width; ++x) {
      const uint32_t expected = model_->InView(x, y) ? scene.At(x, y) : 0x336699u;
      ASSERT_EQ(window.At(x, y), expected) << x << "," << y;
    }
  }
}

// A frame that fails (an offset whose view cannot be expressed) keeps its full-redraw request
// for the next frame.
TEST_F(Renderer, AFailedFrameKeepsItsFullRedrawForTheNext) {
  StartCanvas();
  Create("WALK", 3, 3, 8, 6);
  ASSERT_TRUE(Frame());
  ChangeFramePicture("FRAME2");
  ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, INT_MAX, 0), 0);
  EXPECT_EQ(Kobu_Update(), errUpdateFailed);
  ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, 0, 0), 0);
  EXPECT_TRUE(Frame());
}

// The objects pass of a frame that fails later has drawn over what was restored before it:
// a restore after it must copy those pixels again.
TEST_F(Renderer, AFrameThatFailsAfterItsObjectsPassLeavesNoGhost) {
  StartCanvas();
  const int32_t a = Create("BLOCK", 4, 4, 10, 10);
  ASSERT_TRUE(Frame());
  Move(a, 6, 6);
  ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, INT_MAX, 0), 0);
  EXPECT_EQ(Kobu_Update(), errUpdateFailed);
  Kill(a);
  ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, 0, 0), 0);
  EXPECT_TRUE(Frame());
}

TEST_F(Renderer, ARebuildBringsEveryObjectBack) {
  StartCanvas();
  Create("WALK", 3, 3, 8, 6, 2);
  Create("GEM", 6, 5, 5, 9, 1);
  Create("BLOCK", 30, 20, 10, 10);
  ASSERT_TRUE(Frame());
  TCanvasProperties record{};
  record.Flags = cpRebuild;
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &record), 0);
  EXPECT_TRUE(Frame());
}

TEST_F(Renderer, UpdateWithoutACurrentCanvasDrawsNothing) {
  StartCanvas();
  Create("WALK", 3, 3, 8, 6);
  ASSERT_EQ(Kobu_Initialize(), 0);
  const WindowPixels before = ReadWindow(canvas_);
  EXPECT_EQ(Kobu_Update(), 0);
  EXPECT_TRUE(SamePixels(ReadWindow(canvas_), before));
  ASSERT_EQ(Kobu_CanvasSwitch(canvas_), 0);
  EXPECT_TRUE(Frame());
}

}  // namespace
}  // namespace kobu::model
