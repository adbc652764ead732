// The frame renderer: full redraws, what a frame transfers to the window, scrolling, the view
// outline, a canvas without frame picture, and frames that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <utility>
#include <vector>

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
  WindowPixels OnlyTransferred(const TestRect& r) { return OnlyTransferredIn({r}); }
  // The same for the union of window rectangles.
  WindowPixels OnlyTransferredIn(const std::vector<TestRect>& rects) {
    return ColouredOutside(model_->Compose(), rects, kWhite);
  }
  // picture with every pixel outside the rectangles of colour.
  static WindowPixels ColouredOutside(WindowPixels picture, const std::vector<TestRect>& rects,
                                      uint32_t colour) {
    for (int32_t y = 0; y < picture.Height; ++y) {
      for (int32_t x = 0; x < picture.Width; ++x) {
        if (!std::any_of(rects.begin(), rects.end(), [&](const TestRect& r) { return Inside(r, x, y); })) {
          picture.Colours[static_cast<size_t>(y) * picture.Width + x] = colour;
        }
      }
    }
    return picture;
  }
  static bool Inside(const TestRect& r, int32_t x, int32_t y) {
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
  }

  // A frame strip of the red picture over window rectangle r, as wide and tall as the picture
  // (whose bottom-left pixel is the key).
  int32_t CreateRedStrip(const TestRect& r) {
    TControlInfo info{};
    info.Kind = ckFrameStrip;
    info.X = r.Left, info.Y = r.Top;
    info.Width = r.Right - r.Left, info.Height = r.Bottom - r.Top;
    info.ImageId = "RED";
    return Kobu_ControlCreate(canvas_, &info);
  }

  // A fresh canvas with a walker and a block on it, shown in a first frame.
  void StartWithWalkerAndBlock() {
    StartCanvas();
    walker_ = Create("WALK", 3, 3, 8, 6);
    block_ = Create("BLOCK", 20, 12, 10, 10);
    ASSERT_TRUE(Frame());
  }
  // After a properties call on the canvas, with setup_ as the canvas now stands: the model made
  // again, the frame after the call and frames of the walker's moves must show it.
  void ExpectFramesAfterTheCall(std::initializer_list<std::pair<int32_t, int32_t>> moves) {
    model_ = std::make_unique<SceneModel>(archive_, setup_);
    model_->Create(walker_, "WALK", 3, 3, 8, 6, 10, 0, 0);
    model_->Create(block_, "BLOCK", 20, 12, 10, 10, 10, 0, 0);
    EXPECT_TRUE(Frame()) << "the frame after the call";
    for (const auto& [x, y] : moves) {
      Move(walker_, x, y);
      EXPECT_TRUE(Frame()) << "a move to " << x << "," << y;
    }
  }

  TestRect WindowRectOf(int32_t x, int32_t y, int32_t width, int32_t height) {
    const int32_t left = std::max(0, x + setup_.ViewLeft), top = std::max(0, y + setup_.ViewTop);
    return {left, top, std::min(setup_.Width, x + width + setup_.ViewLeft),
            std::min(setup_.Height, y + height + setup_.ViewTop)};
  }

  int32_t walker_ = 0, block_ = 0;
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

// Once the blanking of Ctrl+Alt+D is switched off again, the window is white wherever nothing
// was repainted since. Each transfer then repaints the bounding rectangle of the window's
// update area, not only the pieces that changed: changes at two far corners of the view show
// the whole rectangle between them again.
TEST_F(Renderer, AfterTheBlankingEndsATransferRepaintsTheBoundsOfWhatChanged) {
  struct Case {
    const char* Name;
    int32_t MoveToX, MoveToY;  // where the walker goes; the gem changes its frame
    TestRect Bounds;           // window rectangle spanning both changes
  };
  const Case cases[] = {
      {"a new frame at each corner", 3, 3, WindowRectOf(3, 3, 55, 39)},
      {"a move across the view", 40, 30, WindowRectOf(3, 3, 55, 39)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    StartCanvas();
    const int32_t walker = Create("WALK", 3, 3, 8, 6);
    const int32_t gem = Create("GEM", 53, 33, 5, 9);
    ASSERT_TRUE(Frame());
    ShowRedraws();
    ASSERT_EQ(Kobu_Update(), 0);  // the window is white now
    ShowRedraws();                // and stays so where nothing is repainted
    ASSERT_EQ(Kobu_Update(), 0);
    if (c.MoveToX == 3) {
      SetFrame(walker, 2);
    } else {
      Move(walker, c.MoveToX, c.MoveToY);
    }
    SetFrame(gem, 1);
    ASSERT_EQ(Kobu_Update(), 0);
    EXPECT_TRUE(SamePixels(ReadWindow(canvas_), OnlyTransferred(c.Bounds)));
    Kobu_CanvasKill(canvas_);
  }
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

// Objects piled many deep over what changes: once a frame has found them so, the next ones
// draw them from the top one down, each changed pixel once. Widths that fill eights of pixels
// and widths that do not, across the mask's word of 64 columns, moved and given new frames
// frame after frame, show as composed from scratch.
TEST_F(Renderer, AHeapManyDeepShowsRightFrameAfterFrameAsItsObjectsMove) {
  setup_.ViewWidth = 86, setup_.ViewHeight = 64;
  StartCanvas();
  const int32_t widths[] = {8, 16, 24, 40, 10, 13};
  const char* pictures[] = {"BLOCK", "WALK", "GEM"};
  std::vector<int32_t> heap;
  for (int32_t k = 0; k < 36; ++k)
    heap.push_back(
        Create(pictures[k % 3], 44 + (k * 7) % 23, 10 + (k * 5) % 17, widths[k % 6], 9 + k % 4, k % 5));
  ASSERT_TRUE(Frame());
  for (int32_t f = 0; f < 8; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    for (int32_t k = f % 3; k < 36; k += 3) {
      const ModelObject& o = model_->Objects().at(heap[static_cast<size_t>(k)]);
      Move(heap[static_cast<size_t>(k)], o.X + (f % 2 ? 2 : -2), o.Y + (k % 2 ? 1 : -1));
    }
    SetFrame(heap[static_cast<size_t>(f * 4)], f % 3);
    ASSERT_TRUE(Frame());
  }
}

// ---- a change that spreads through overlaps --------------------------------------------
// A chain of overlaps: a change to the first object restores and redraws all three, so every
// one of them is repainted, whole, wherever the window shows only what is repainted or the
// screen picture holds something else.

class Spreading : public Renderer {
 protected:
  void StartChain() {
    StartCanvas();
    first_ = Create("BLOCK", 10, 10, 10, 10);
    Create("GEM", 18, 12, 5, 9);
    Create("WALK", 21, 16, 8, 6);
    ASSERT_TRUE(Frame());
  }
  // The window rectangles of the chain's objects once the first moved from (10, 10) to (8, 9).
  std::vector<TestRect> ChainAfterMove() {
    return {WindowRectOf(10, 10, 10, 10), WindowRectOf(8, 9, 10, 10), WindowRectOf(18, 12, 5, 9),
            WindowRectOf(21, 16, 8, 6)};
  }
  int32_t first_ = 0;
};

TEST_F(Spreading, ABlankedWindowShowsEveryObjectTheChangeReached) {
  StartChain();
  Move(first_, 8, 9);  // made before the blanking is switched on
  ShowRedraws();       // the key comes first, then the paint message runs a frame
  const TestRect bounds = WindowRectOf(8, 9, 21, 13);
  EXPECT_TRUE(SamePixels(ReadWindow(canvas_), OnlyTransferred(bounds)));
  Move(first_, 10, 10);
  ASSERT_EQ(Kobu_Update(), 0);
  EXPECT_TRUE(SamePixels(ReadWindow(canvas_), OnlyTransferred(bounds)));
}

TEST_F(Spreading, AfterTheBlankingEndsEveryObjectTheChangeReachedIsRepaintedWhole) {
  StartChain();
  ShowRedraws();
  ASSERT_EQ(Kobu_Update(), 0);  // the window is white now
  ShowRedraws();                // and stays so where nothing is repainted
  ASSERT_EQ(Kobu_Update(), 0);
  Move(first_, 8, 9);
  ASSERT_EQ(Kobu_Update(), 0);
  // The transfer repaints the bounding rectangle of everything the change marked.
  EXPECT_TRUE(SamePixels(ReadWindow(canvas_), OnlyTransferred(WindowRectOf(8, 9, 21, 13))));
}

// The same for a frame whose changes are an object's new frame in the view and a control's
// new frame in the window's bottom-right corner: the bounding rectangle spans both.
TEST_F(Renderer, AfterTheBlankingEndsATransferRepaintsTheBoundsOfAnObjectAndAControl) {
  StartCanvas();
  const int32_t walker = Create("WALK", 3, 3, 8, 6);
  Create("BLOCK", 30, 28, 10, 10);
  const TestRect strip{56, 32, 96, 72};
  const int32_t control = CreateRedStrip(strip);
  ASSERT_GE(control, 1);
  ASSERT_EQ(Kobu_Update(), 0);
  ShowRedraws();
  ASSERT_EQ(Kobu_Update(), 0);  // the window is white now
  ShowRedraws();                // and stays so where nothing is repainted
  ASSERT_EQ(Kobu_Update(), 0);
  SetFrame(walker, 2);
  ASSERT_EQ(Kobu_ControlSetState(canvas_, control, csFrame, 0), 0);
  ASSERT_EQ(Kobu_Update(), 0);
  const TestRect walkerRect = WindowRectOf(3, 3, 8, 6);
  const TestRect bounds{walkerRect.Left, walkerRect.Top, strip.Right, strip.Bottom};
  // The strip lies over the view, beside the block.
  WindowPixels expected = OnlyTransferred(bounds);
  for (int32_t y = strip.Top; y < strip.Bottom; ++y)
    for (int32_t x = strip.Left; x < strip.Right; ++x)
      if (!(x == strip.Left && y == strip.Bottom - 1))  // its key pixel
        expected.Colours[static_cast<size_t>(y) * expected.Width + x] = kRed;
  EXPECT_TRUE(SamePixels(ReadWindow(canvas_), expected));
}

// Changes beyond the window, one beside it and one below it, restore nothing the window shows,
// but the view's part of the rectangle spanning both is what the frame copies again: on a window
// blanked by Ctrl+Alt+D, with the blanking on or switched off since, that part shows its picture
// and the rest stays white.
TEST_F(Renderer, ChangesBeyondTheWindowRepaintTheViewBetweenThemOnABlankedWindow) {
  struct Case {
    const char* Name;
    bool BlankingStaysOn;
    bool Kill;  // the two objects are killed, else given new frames
  };
  const Case cases[] = {
      {"new frames, blanking on", true, false},
      {"new frames, blanking switched off", false, false},
      {"kills, blanking switched off", false, true},
  };
  setup_.ViewLeft = 0, setup_.ViewTop = 0, setup_.ViewWidth = 96, setup_.ViewHeight = 72;  // the whole window
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    StartCanvas();
    const int32_t beside = Create("BLOCK", 100, 20, 10, 10);  // right of the window
    const int32_t below = Create("GEM", 50, 80, 5, 9);        // under it
    ASSERT_TRUE(Frame());
    ShowRedraws();
    ASSERT_EQ(Kobu_Update(), 0);  // the window is white now
    if (!c.BlankingStaysOn) {
      ShowRedraws();  // and stays so where nothing is repainted
      ASSERT_EQ(Kobu_Update(), 0);
    }
    if (c.Kill) {
      Kill(beside);
      Kill(below);
    } else {
      SetFrame(beside, 2);
      SetFrame(below, 1);
    }
    ASSERT_EQ(Kobu_Update(), 0);
    // The view's part of the rectangle from (50, 20) to (110, 89).
    EXPECT_TRUE(SamePixels(ReadWindow(canvas_), OnlyTransferred({50, 20, 96, 72})));
    Kobu_CanvasKill(canvas_);
  }
}

// A control over the view is covered by every view repaint under it.
TEST_F(Spreading, TheViewCoversAControlWhereverTheChangeReached) {
  StartChain();
  const TestRect strip{setup_.ViewLeft + 16, setup_.ViewTop + 8, setup_.ViewLeft + 56, setup_.ViewTop + 48};
  ASSERT_GE(CreateRedStrip(strip), 1);
  ASSERT_EQ(Kobu_Update(), 0);
  WindowPixels expected = ReadWindow(canvas_);
  ASSERT_EQ(expected.At(setup_.ViewLeft + 20, setup_.ViewTop + 18), kRed);  // over the gem
  Move(first_, 8, 9);
  ASSERT_EQ(Kobu_Update(), 0);
  const WindowPixels scene = model_->Compose();
  for (const TestRect& r : ChainAfterMove()) {
    for (int32_t y = r.Top; y < r.Bottom; ++y)
      for (int32_t x = r.Left; x < r.Right; ++x)
        expected.Colours[static_cast<size_t>(y) * expected.Width + x] = scene.At(x, y);
  }
  EXPECT_TRUE(SamePixels(ReadWindow(canvas_), expected));
}

// The floating text's picture changes in the frame itself, after the restored background was
// copied: the objects its box overlaps are drawn again too, and their rectangles cover a
// control over the view as any repaint of the view does; the control is not drawn again.
TEST_F(Renderer, ObjectsTheFloatingTextReachesCoverAControlOverThem) {
  const struct {
    const char* Name;
    bool Expires;  // the line's time runs out, or a second line has the box repainted
  } cases[] = {{"the line expires", true}, {"another line is queued", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    StartCanvas();
    TCanvasProperties box{};
    box.Flags = cpTextBox;
    box.TextBox = {36, 22, 20, 6, 0, 0x00FFFF, 0xFF0000};  // over the block's right part
    ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &box), 0);
    Create("BLOCK", 30, 20, 10, 10);
    ASSERT_EQ(Kobu_DisplayFloatingText(canvas_, "x", 1), 0);
    ASSERT_EQ(Kobu_Update(), 0);
    const TestRect strip{30, 0, 44, 40};  // over the block's left part, beside the box
    ASSERT_GE(CreateRedStrip(strip), 1);
    ASSERT_EQ(Kobu_Update(), 0);
    ASSERT_EQ(ReadWindow(canvas_).At(40, 28), kRed);
    if (c.Expires) {
      KobuHeadless_SetClock(4001, 0);  // 3000 ms after the line came, and one more
    } else {
      ASSERT_EQ(Kobu_DisplayFloatingText(canvas_, "y", 1), 0);
    }
    ASSERT_EQ(Kobu_Update(), 0);
    const TestRect block = WindowRectOf(30, 20, 10, 10), text = WindowRectOf(36, 22, 20, 6);
    WindowPixels expected = model_->Compose();
    for (int32_t y = strip.Top; y < strip.Bottom; ++y)
      for (int32_t x = strip.Left; x < strip.Right; ++x) {
        if (Inside(block, x, y) || Inside(text, x, y)) continue;
        expected.Colours[static_cast<size_t>(y) * expected.Width + x] =
            x == strip.Left && y == strip.Bottom - 1 ? model_->PictureColour(setup_.Frame, x, y) : kRed;
      }
    // Where a new line is shown, only what lies left of the box (the whole strip) is compared.
    const std::vector<TestRect> compared{{0, 0, c.Expires ? expected.Width : text.Left, expected.Height}};
    EXPECT_TRUE(SamePixels(ColouredOutside(ReadWindow(canvas_), compared, 0),
                           ColouredOutside(expected, compared, 0)));
    KillAllCanvases();
    KobuHeadless_SetClock(1000, 0);
  }
}

// Objects moving under a control and the control drawn again, in one frame: the window shows
// the control over the view, though the view was copied under it first. Enough objects move
// that their rectangles are copied to the window through its mask of the update area.
TEST_F(Renderer, AControlDrawnInTheFrameOfMovesBeneathItShowsOverThem) {
  StartCanvas();
  std::vector<int32_t> objects;
  for (int32_t i = 0; i < 6; ++i) objects.push_back(Create("BLOCK", 4 + 9 * i, 6 + 5 * (i % 3), 10, 10));
  const TestRect strip{setup_.ViewLeft + 12, setup_.ViewTop + 4, setup_.ViewLeft + 52, setup_.ViewTop + 44};
  const int32_t control = CreateRedStrip(strip);
  ASSERT_GE(control, 1);
  ASSERT_EQ(Kobu_Update(), 0);
  for (size_t i = 0; i < objects.size(); ++i) Move(objects[i], 5 + 9 * static_cast<int32_t>(i), 8 + 5 * (i % 3));
  ASSERT_EQ(Kobu_ControlSetState(canvas_, control, csFrame, 0), 0);
  ASSERT_EQ(Kobu_Update(), 0);
  const WindowPixels shown = ReadWindow(canvas_);
  const WindowPixels scene = model_->Compose();
  for (int32_t y = 0; y < shown.Height; ++y) {
    for (int32_t x = 0; x < shown.Width; ++x) {
      if (x == strip.Left && y == strip.Bottom - 1) continue;  // the strip's key pixel
      const uint32_t expected = Inside(strip, x, y) ? kRed : scene.At(x, y);
      ASSERT_EQ(shown.At(x, y), expected) << "at " << x << ", " << y;
    }
  }
}

// A control over the view killed while objects move elsewhere in the view: its picture leaves
// the window in the next frame (the frame picture is put back under it), though the view's
// changes go onto the window before the transfer. Enough objects move that the update area is
// copied through the window's mask.
TEST_F(Renderer, AControlKilledWhileObjectsMoveLeavesTheWindowInTheNextFrame) {
  StartCanvas();
  const auto place = [](int32_t i, int32_t dy) { return std::pair{2 + 9 * (i % 2), 4 + dy + 12 * (i / 2)}; };
  std::vector<int32_t> objects;
  for (int32_t i = 0; i < 6; ++i)
    objects.push_back(Create("BLOCK", place(i, 0).first, place(i, 0).second, 10, 10));
  const TestRect strip{setup_.ViewLeft + 23, setup_.ViewTop + 4, setup_.ViewLeft + 63, setup_.ViewTop + 44};
  const int32_t control = CreateRedStrip(strip);
  ASSERT_GE(control, 1);
  ASSERT_EQ(Kobu_Update(), 0);
  ASSERT_EQ(ReadWindow(canvas_).At(strip.Left + 5, strip.Top + 5), kRed);
  const auto moveAll = [&](int32_t dy) {
    for (int32_t i = 0; i < 6; ++i)
      Move(objects[static_cast<size_t>(i)], place(i, dy).first, place(i, dy).second);
  };
  moveAll(1);  // a frame of moves only: the next starts from an empty update area
  ASSERT_EQ(Kobu_Update(), 0);
  ASSERT_EQ(Kobu_ControlKill(canvas_, control), 0);
  moveAll(2);
  ASSERT_EQ(Kobu_Update(), 0);
  WindowPixels expected = model_->Compose();
  for (int32_t y = strip.Top; y < strip.Bottom; ++y)
    for (int32_t x = strip.Left; x < strip.Right; ++x)
      expected.Colours[static_cast<size_t>(y) * expected.Width + x] =
          model_->PictureColour(setup_.Frame, x, y);
  EXPECT_TRUE(SamePixels(ReadWindow(canvas_), expected));
}

// Another canvas opens another archive, whose pictures of the same names look otherwise: the
// objects a change reaches are drawn again from it, whole.
TEST_F(Spreading, ObjectsTheChangeReachedAreDrawnFromTheArchiveNowOpen) {
  StartCanvas();
  const int32_t green = Create("GREEN", 4, 4, 40, 40);
  Create("RED", 30, 4, 30, 40);  // overlaps green
  ASSERT_TRUE(Frame());
  TestArchive other("scene_test_other");
  AddScenePictures(other, 96, 72);
  other.Add("RED", 40, 40, SolidWithKey(40, 40, kBlue, kKey));
  other.Add("GREEN", 40, 40, SolidWithKey(40, 40, kGreen, kKey));
  other.Add("BLUE", 40, 40, SolidWithKey(40, 40, kBlue, kKey));
  other.Add("FRAME2", 96, 72, Pattern(96, 72, 77));
  ASSERT_EQ(other.RectOf("RED").Left, archive_.RectOf("RED").Left);  // the same places
  CanvasSetup second = setup_;
  second.Archive = other.Write();
  TCanvasProperties record = second.Record();
  const KobuCanvas canvas2 = CreateCanvasOrFail(record);
  ASSERT_NE(canvas2, 0u);
  ASSERT_EQ(Kobu_CanvasSwitch(canvas_), 0);
  Move(green, 5, 4);
  ASSERT_EQ(Kobu_Update(), 0);
  EXPECT_EQ(ShownAt(50, 20), kBlue);  // red's part away from green, drawn again
  EXPECT_EQ(ShownAt(20, 20), kGreen);
}

// The host names an archive that holds no atlas: its picture file is no picture (which is
// not reported), or its folder is not there (which is). Pictures then read from no atlas,
// which shows nothing of the objects drawn again and black where the frame picture is; the
// background stays, and so do the pixels of what a full redraw draws over. The objects stay
// too: with the archive back, they show again.
TEST_F(Renderer, PicturesReadFromNoAtlasShowNothingUntilTheArchiveIsBack) {
  struct Case {
    const char* Name;
    std::string (*Base)();
    bool Fails;
  };
  const Case cases[] = {
      {"a picture file that is no picture",
       [] {
         TestArchive damaged("scene_test_no_picture");
         AddScenePictures(damaged, 96, 72);
         const std::string base = damaged.Write();
         WriteFileBytes(base + ".bmpbk", MakePictureFile(std::vector<uint8_t>(64, 0xAB), 64));
         return base;
       },
       false},
      {"a folder that is not there", [] { return TempDir() + "/no-such-folder/archive"; }, true},
  };
  archive_ = TestArchive("scene_test_no_atlas");  // a path of its own, opened afresh
  AddScenePictures(archive_, 96, 72);
  for (const char* id : {"G20", "R20", "B16"}) {
    const int32_t side = id[1] == '2' ? 20 : 16;
    const uint32_t colour = id[0] == 'G' ? kGreen : id[0] == 'R' ? kRed : kBlue;
    archive_.Add(id, side, side, SolidWithKey(side, side, colour, kKey));
  }
  setup_.Archive = archive_.Write();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    StartCanvas();
    const int32_t green = Create("G20", 4, 4, 20, 20);
    const int32_t red = Create("R20", 18, 4, 20, 20);    // overlaps green
    const int32_t blue = Create("B16", 44, 28, 16, 16);  // far from both
    ASSERT_TRUE(Frame());
    ASSERT_EQ(ShownAt(10, 10), kGreen);
    ASSERT_EQ(ShownAt(30, 10), kRed);
    ASSERT_EQ(ShownAt(50, 30), kBlue);
    const std::string base = c.Base();
    TCanvasProperties record{};
    record.Flags = cpArchive;
    record.ArchivePath = base.c_str();
    EXPECT_EQ(Kobu_CanvasSetProperties(canvas_, &record) != 0, c.Fails);
    Move(green, 5, 4);
    ASSERT_EQ(Kobu_Update(), 0);
    TCanvasProperties redraw{};  // no flags: only the full redraw
    ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &redraw), 0);
    ASSERT_EQ(Kobu_Update(), 0);
    Move(red, 18, 5);  // a frame of changes alone after it
    ASSERT_EQ(Kobu_Update(), 0);
    // The full redraw drew nothing of blue, over its pixels of the frame before.
    model_->Kill(green);
    model_->Kill(red);
    const TestRect view{setup_.ViewLeft, setup_.ViewTop, setup_.ViewLeft + setup_.ViewWidth,
                        setup_.ViewTop + setup_.ViewHeight};
    EXPECT_TRUE(SamePixels(ReadWindow(canvas_), ColouredOutside(model_->Compose(), {view}, 0)));
    record.ArchivePath = setup_.Archive.c_str();
    ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &record), 0);
    model_->Create(green, "G20", 5, 4, 20, 20, 10, 0, 0);
    model_->Create(red, "R20", 18, 5, 20, 20, 10, 0, 0);
    EXPECT_TRUE(Frame());
    Move(blue, 45, 28);
    EXPECT_TRUE(Frame());
    KillAllCanvases();
  }
}

// The window resized without a rebuild: the screen picture keeps the size of the last one,
// and the window shows it from its top-left corner, black beyond it, in full redraws and in
// the frames of changes after them alike (of one change, and of many apart).
TEST_F(Renderer, AWindowResizedWithoutARebuildShowsTheScreenPictureAndBlackBeyond) {
  const struct { int32_t Width, Height; } sizes[] = {{120, 90}, {80, 60}, {120, 50}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.Width) + " x " + std::to_string(size.Height));
    StartCanvas();
    const int32_t walker = Create("WALK", 3, 3, 8, 6);
    Create("BLOCK", 20, 12, 10, 10);
    std::vector<int32_t> gems;
    for (int32_t k = 0; k < 6; ++k) gems.push_back(Create("GEM", 2 + 10 * k, 30, 5, 9));
    ASSERT_TRUE(Frame());
    TCanvasProperties record{};
    record.Flags = cpSize;
    record.Width = size.Width;
    record.Height = size.Height;
    ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &record), 0);
    for (const int32_t left : {0, 5, 9, 40}) {  // the full redraw, then frames of changes
      SCOPED_TRACE(left);
      if (left != 0) Move(walker, left, 3 + left / 4);
      if (left == 9)
        for (size_t k = 0; k < gems.size(); ++k) Move(gems[k], 3 + 10 * static_cast<int32_t>(k), 32);
      ASSERT_EQ(Kobu_Update(), 0);
      const WindowPixels composed = model_->Compose();
      WindowPixels expected{size.Width, size.Height,
                            std::vector<uint32_t>(static_cast<size_t>(size.Width) * size.Height, 0)};
      for (int32_t y = 0; y < std::min(size.Height, composed.Height); ++y)
        for (int32_t x = 0; x < std::min(size.Width, composed.Width); ++x)
          expected.Colours[static_cast<size_t>(y) * size.Width + x] = composed.At(x, y);
      EXPECT_TRUE(SamePixels(ReadWindow(canvas_), expected));
    }
    KillAllCanvases();
  }
}

// The view moved or resized without a rebuild: the full redraw that follows shows the
// workspace through its new place, and so do the frames of changes after it.
TEST_F(Renderer, AViewMovedWithoutARebuildShowsTheWorkspaceThroughItsNewPlace) {
  const struct {
    const char* Name;
    uint32_t Flags;
    int32_t Left, Top, Width, Height;
  } cases[] = {
      {"moved", cpViewOrigin, 12, 10, 64, 48},
      {"resized", cpViewSize, 8, 6, 52, 40},
      {"both", cpViewOrigin | cpViewSize, 20, 16, 70, 50},
  };
  const CanvasSetup before = setup_;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    setup_ = before;
    ASSERT_NO_FATAL_FAILURE(StartWithWalkerAndBlock());
    TCanvasProperties record{};
    record.Flags = c.Flags;
    record.ViewLeft = c.Left;
    record.ViewTop = c.Top;
    record.ViewWidth = c.Width;
    record.ViewHeight = c.Height;
    ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &record), 0);
    setup_.ViewLeft = c.Left;
    setup_.ViewTop = c.Top;
    setup_.ViewWidth = c.Width;
    setup_.ViewHeight = c.Height;
    ExpectFramesAfterTheCall({{30, 20}, {44, 30}, {1, 40}});
    KillAllCanvases();
  }
}

// A properties call that fails part way keeps the steps before the failing one, and the next
// frame shows what they changed, as after a call that succeeds: a full redraw, and the frames
// of changes after it through the same view.
TEST_F(Renderer, AFailedPropertiesCallShowsTheStepsItKeptFromTheNextFrameOn) {
  const struct {
    const char* Name;
    bool BackgroundGoneFirst;  // a call before, with an unknown background id
    uint32_t Flags;
    int32_t Width, Height, ViewLeft, ViewTop;
  } cases[] = {
      // The rebuild fails for the want of a background picture once it has sized the screen
      // picture to the window.
      {"a rebuild without a background picture", true, cpSize | cpRebuild, 110, 80, 8, 6},
      {"the view moved, then an unknown background id", false, cpViewOrigin | cpBackgroundPicture, 96, 72, 14,
       11},
  };
  const CanvasSetup before = setup_;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    setup_ = before;
    ASSERT_NO_FATAL_FAILURE(StartWithWalkerAndBlock());
    TCanvasProperties record{};
    record.BackgroundImageId = "NOPE";
    if (c.BackgroundGoneFirst) {
      record.Flags = cpBackgroundPicture;
      ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &record), errFailed);
      ASSERT_TRUE(Frame());
    }
    record.Flags = c.Flags;
    record.Width = c.Width;
    record.Height = c.Height;
    record.ViewLeft = c.ViewLeft;
    record.ViewTop = c.ViewTop;
    ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &record), errFailed);
    TakeMessageBoxes();
    // The workspace keeps the background it was built from.
    setup_.Width = c.Width;
    setup_.Height = c.Height;
    setup_.ViewLeft = c.ViewLeft;
    setup_.ViewTop = c.ViewTop;
    ExpectFramesAfterTheCall({{30, 20}, {21, 13}});
    KillAllCanvases();
  }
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

// A canvas that is not current is drawn only by paint messages, and a change asks for one
// wherever it restores the window's part of an object, also of one it reaches through an
// overlap. An object wholly beyond the window's right edge changes, and the object it
// overlaps reaches into the window: the paint message then runs the frame, which shows the
// scroll the host asked for before.
TEST_F(Renderer, AChangeBeyondTheWindowReachingIntoItPaintsACanvasThatIsNotCurrent) {
  enum class Change { Move, NewFrame, Kill };
  for (const Change change : {Change::Move, Change::NewFrame, Change::Kill}) {
    SCOPED_TRACE(change == Change::Move ? "move" : change == Change::NewFrame ? "new frame" : "kill");
    StartCanvas();
    Create("GREEN", 50, 20, 40, 40);                       // the window's columns 58 to 95
    const int32_t beyond = Create("RED", 89, 25, 10, 10);  // from column 97 on
    ASSERT_TRUE(Frame());
    const KobuCanvas current = CreateCanvasOrFail(setup_.Record());
    ASSERT_EQ(Kobu_CanvasSwitch(current), 0);  // shown: the canvas before it is shown
    ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, 4, 2), 0);
    model_->Scroll(4, 2);
    KobuPlatform_ProcessMessages();  // nothing to paint yet
    if (change == Change::Move) Move(beyond, 120, 60);
    if (change == Change::NewFrame) SetFrame(beyond, 1);
    if (change == Change::Kill) Kill(beyond);
    KobuPlatform_ProcessMessages();
    EXPECT_TRUE(SamePixels(ReadWindow(canvas_), model_->Compose()));
    KillAllCanvases();
  }
}

// A move asks the window to repaint where the object was and where the objects it meets
// are, not where it goes: the frame draws it there, and a new frame for the object waiting to
// be drawn restores and marks nothing. On a canvas that is not current, an object moved from
// beyond the window's edge into the view, meeting nothing, asks for no paint, and the window
// keeps its picture until a frame runs; moved the other way, the place it left is repainted.
TEST_F(Renderer, AMoveAsksForAPaintWhereTheObjectWasNotWhereItGoes) {
  struct Case {
    const char* Name;
    int32_t FromX, ToX;
    bool NewFrame, Paints;
  };
  for (const Case& c : {Case{"from beyond the window into the view", 100, 20, false, false},
                        Case{"into the view, then a new frame", 100, 20, true, false},
                        Case{"from the view to beyond the window", 20, 100, false, true}}) {
    SCOPED_TRACE(c.Name);
    StartCanvas();
    const int32_t n = Create("RED", c.FromX, 5, 40, 40);
    ASSERT_TRUE(Frame());
    const WindowPixels before = model_->Compose();
    const KobuCanvas current = CreateCanvasOrFail(setup_.Record());
    ASSERT_EQ(Kobu_CanvasSwitch(current), 0);
    KobuPlatform_ProcessMessages();  // nothing to paint yet
    Move(n, c.ToX, 5);
    if (c.NewFrame) SetFrame(n, 0);
    KobuWindowState state{};
    ASSERT_EQ(KobuHeadless_GetWindow(canvas_, &state), 0);
    EXPECT_EQ(state.UpdatePending, c.Paints ? 1 : 0);
    KobuPlatform_ProcessMessages();
    EXPECT_TRUE(SamePixels(ReadWindow(canvas_), c.Paints ? model_->Compose() : before));
    ASSERT_EQ(Kobu_CanvasSwitch(canvas_), 0);
    EXPECT_TRUE(Frame()) << "the frame that draws it";
    KillAllCanvases();
  }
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

// Restores read a wide tile where no stamp drew and the tiled background where one did: the
// view sits where four stamp cells meet (cells are 256 pixels a side), across the tile's edges
// (every 70 columns and 9 rows).
TEST_F(Renderer, RestoresShowTheTileAndTheStampsOnIt) {
  setup_.Background = "WIDE";
  setup_.WorkspaceWidth = 700, setup_.WorkspaceHeight = 600;
  StartCanvas();
  ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, 230, 230), 0);
  model_->Scroll(230, 230);
  const int32_t a = Create("BLOCK", 236, 240, 10, 10);
  const int32_t b = Create("RED", 250, 236, 40, 40);
  ASSERT_TRUE(Frame());
  for (const auto& [x, y] : {std::pair{238, 244}, std::pair{250, 250}, std::pair{258, 262}}) {
    TObjectInfo stamp = ObjectRecord("STAMP", x, y, 7, 7);
    stamp.Flags = ofStamp;
    ASSERT_EQ(Kobu_ObjectCreate(canvas_, &stamp), 0);
    model_->Stamp("STAMP", x, y, 7, 7);
  }
  ASSERT_TRUE(Frame());
  // Over and off the stamps, within the stamped cell and into the unstamped ones.
  for (const auto& [x, y] : {std::pair{240, 246}, std::pair{262, 248}, std::pair{275, 270}, std::pair{236, 262}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    Move(a, x, y);
    Move(b, x + 12, y - 9);
    ASSERT_TRUE(Frame());
  }
  Kill(b);
  EXPECT_TRUE(Frame());
}

// A restore longer than the tile copies it in pieces that meet on the tile's edges: a bar of
// more than four tiles (70 columns each) leaves places that start at several columns of the
// tile, and the view is put where the pieces of the first, second and third tile meet.
TEST_F(Renderer, LongRestoresRepeatTheTile) {
  // An archive of its own: the engine keeps an archive it has open while its path stays.
  archive_ = TestArchive("scene_bar");
  AddScenePictures(archive_, 96, 72);
  archive_.Add("BAR", 300, 6, SolidWithKey(300, 6, kGreen, kKey));
  setup_.Archive = archive_.Write();
  setup_.Background = "WIDE";
  setup_.WorkspaceWidth = 700, setup_.WorkspaceHeight = 600;
  StartCanvas();
  const int32_t bar = Create("BAR", 2, 4, 300, 6);
  ASSERT_TRUE(Frame());
  int32_t y = 4;
  for (const int32_t offset : {100, 240}) {
    ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, offset, 0), 0);
    model_->Scroll(offset, 0);
    ASSERT_TRUE(Frame());
    for (const int32_t x : {69, 71, 0, 35, 2}) {
      SCOPED_TRACE("view at " + std::to_string(offset) + ", bar from " + std::to_string(x));
      y += 7;
      Move(bar, x, y);
      ASSERT_TRUE(Frame());
    }
  }
}

// A view many words of the masks wide finds the changed pixels of its long rows by picking out
// the words that hold them first: changes far apart in one frame, in the same rows and in rows
// further down, across a word's edge and at the view's right edge, all show.
TEST_F(Renderer, ChangesFarApartInAWideViewAllShow) {
  archive_ = TestArchive("scene_wide");
  AddScenePictures(archive_, 720, 60);
  setup_.Archive = archive_.Write();
  setup_.Width = 720, setup_.Height = 60;
  setup_.ViewWidth = 700, setup_.ViewHeight = 48;
  setup_.WorkspaceWidth = 800, setup_.WorkspaceHeight = 120;
  StartCanvas();
  const int32_t a = Create("BLOCK", 4, 3, 10, 10), b = Create("BLOCK", 60, 20, 10, 10);
  const int32_t c = Create("WALK", 630, 5, 8, 6), d = Create("BLOCK", 690, 30, 10, 10);
  ASSERT_TRUE(Frame());
  for (int32_t step = 1; step <= 6; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    Move(a, 4 + 3 * step, 3 + step);
    Move(b, 60 + 2 * step, 20 - step);
    Move(c, 630 - 90 * step, 5 + 2 * step);
    if (step % 2 == 0) SetFrame(d, step / 2);
    ASSERT_TRUE(Frame());
  }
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

// The first frame of a new canvas is drawn inside Kobu_CanvasCreate; when it fails, the canvas
// is made all the same and the next frames try again.
TEST_F(Renderer, ACanvasWhoseFirstFrameFailsIsMadeAndDrawnOnceItCanBe) {
  TCanvasProperties record = setup_.Record();
  record.Flags &= ~uint32_t{cpRebuild};
  record.ViewLeft = INT_MAX - 10;  // the view's right edge is no number
  const KobuCanvas canvas = Kobu_CanvasCreate(&record);
  ASSERT_GE(canvas, 1u);
  ASSERT_LE(canvas, 0x7FFFFFCDu);
  canvas_ = canvas;
  ASSERT_EQ(Kobu_CanvasSwitch(canvas_), 0);
  ASSERT_EQ(Kobu_CanvasSetState(canvas_, csShow), 0);
  EXPECT_EQ(Kobu_Update(), errUpdateFailed);
  TCanvasProperties view{};
  view.Flags = cpViewOrigin | cpRebuild;
  view.ViewLeft = setup_.ViewLeft;
  view.ViewTop = setup_.ViewTop;
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &view), 0);
  model_ = std::make_unique<SceneModel>(archive_, setup_);
  EXPECT_TRUE(Frame());
  EXPECT_EQ(Kobu_CanvasKill(canvas_), 0);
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

// A frame strip whose frames each have a key colour of their own: each frame shown is keyed
// by its own bottom-left pixel, so where it is transparent the frame picture shows, and a pixel
// of another frame's key colour is drawn like any other.
TEST_F(Renderer, EachFrameOfAControlIsKeyedByItsOwnBottomLeftPixel) {
  StartCanvas();
  constexpr int32_t kLeft = 1, kTop = 2, kFrameWidth = 5, kFrameHeight = 9;  // left of the view
  TControlInfo info{};
  info.Kind = ckFrameStrip;
  info.X = kLeft, info.Y = kTop;
  info.Width = kFrameWidth, info.Height = kFrameHeight;
  info.ImageId = "GEM";
  const int32_t control = Kobu_ControlCreate(canvas_, &info);
  ASSERT_GE(control, 1);
  for (const int32_t frame : {0, 1, 2, 0}) {
    SCOPED_TRACE(frame);
    ASSERT_EQ(Kobu_ControlSetState(canvas_, control, csFrame, frame), 0);
    ASSERT_EQ(Kobu_Update(), 0);
    WindowPixels expected = model_->Compose();
    const uint32_t key = model_->PictureColour("GEM", frame * kFrameWidth, kFrameHeight - 1);
    for (int32_t y = 0; y < kFrameHeight; ++y)
      for (int32_t x = 0; x < kFrameWidth; ++x) {
        const uint32_t pixel = model_->PictureColour("GEM", frame * kFrameWidth + x, y);
        if (pixel != key)
          expected.Colours[static_cast<size_t>(kTop + y) * expected.Width + kLeft + x] = pixel;
      }
    EXPECT_TRUE(SamePixels(ReadWindow(canvas_), expected));
  }
}

// A control over the view is covered when the view is copied again whole, by a scroll, and
// shows again when it is drawn again.
TEST_F(Renderer, AScrollCoversAControlOverTheViewUntilItIsDrawnAgain) {
  StartCanvas();
  Create("BLOCK", 30, 20, 10, 10);
  const TestRect strip{setup_.ViewLeft + 16, setup_.ViewTop + 8, setup_.ViewLeft + 56, setup_.ViewTop + 48};
  const int32_t control = CreateRedStrip(strip);
  ASSERT_GE(control, 1);
  ASSERT_EQ(Kobu_Update(), 0);
  // The strip over the scene; its key pixel shows the frame picture, which a control is drawn
  // over.
  auto withStrip = [&](WindowPixels picture) {
    for (int32_t y = strip.Top; y < strip.Bottom; ++y)
      for (int32_t x = strip.Left; x < strip.Right; ++x)
        picture.Colours[static_cast<size_t>(y) * picture.Width + x] =
            x == strip.Left && y == strip.Bottom - 1 ? model_->PictureColour("FRAME", x, y) : kRed;
    return picture;
  };
  ASSERT_TRUE(SamePixels(ReadWindow(canvas_), withStrip(model_->Compose())));
  ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, 7, 3), 0);
  model_->Scroll(7, 3);
  ASSERT_EQ(Kobu_Update(), 0);
  EXPECT_TRUE(SamePixels(ReadWindow(canvas_), model_->Compose())) << "the scroll covers the strip";
  ASSERT_EQ(Kobu_Update(), 0);
  EXPECT_TRUE(SamePixels(ReadWindow(canvas_), model_->Compose())) << "and a quiet frame leaves it so";
  ASSERT_EQ(Kobu_ControlSetState(canvas_, control, csFrame, 0), 0);
  ASSERT_EQ(Kobu_Update(), 0);
  EXPECT_TRUE(SamePixels(ReadWindow(canvas_), withStrip(model_->Compose()))) << "drawn again";
}

// With Ctrl+Alt+D on, only the partial frames blank the window: a scroll frame, with or
// without object changes, and a full redraw leave what the window showed and repaint over it,
// so after a full redraw the frame picture around the view stays through a scroll.
TEST_F(Renderer, ScrollsAndFullRedrawsAreNotBlanked) {
  struct Case {
    const char* Name;
    bool MoveToo;  // an object moves in the scroll's frame as well
  };
  for (const Case& c : {Case{"a scroll alone", false}, Case{"a scroll with a move", true}}) {
    SCOPED_TRACE(c.Name);
    StartCanvas();
    const int32_t n = Create("WALK", 3, 3, 8, 6);
    Create("BLOCK", 30, 20, 10, 10);
    ASSERT_TRUE(Frame());
    ShowRedraws();
    ASSERT_EQ(Kobu_Update(), 0);
    ASSERT_TRUE(SamePixels(ReadWindow(canvas_), OnlyTransferred({0, 0, 0, 0}))) << "a blanked frame";
    ASSERT_EQ(KobuHeadless_PostKeyUp(canvas_, 'R', KOBU_CTRL | KOBU_ALT), 0);
    KobuPlatform_ProcessMessages();
    EXPECT_TRUE(SamePixels(ReadWindow(canvas_), model_->Compose())) << "the full redraw";
    ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, 5, 4), 0);
    model_->Scroll(5, 4);
    if (c.MoveToo) Move(n, 20, 12);
    ASSERT_EQ(Kobu_Update(), 0);
    EXPECT_TRUE(SamePixels(ReadWindow(canvas_), model_->Compose())) << "the scroll";
    // The next partial frame blanks again.
    SetFrame(n, 1);
    ASSERT_EQ(Kobu_Update(), 0);
    const ModelObject& o = model_->Objects().at(n);
    EXPECT_TRUE(SamePixels(ReadWindow(canvas_), OnlyTransferred(WindowRectOf(o.X - 5, o.Y - 4, 8, 6))));
    KillAllCanvases();
  }
}

// A change restores the whole box of the object and asks the window to repaint all of it,
// also where the box lies outside the view: there the window shows the screen picture again,
// the frame picture, even on a window blanked by Ctrl+Alt+D.
TEST_F(Renderer, AChangeRepaintsTheWindowOverTheWholeBoxAlsoOutsideTheView) {
  struct Case {
    const char* Name;
    int32_t X, Y;  // the walker's place; the view begins at workspace (0, 0)
  };
  const Case cases[] = {
      {"across the view's left edge", -6, 3},
      {"across the view's top edge", 10, -4},
      {"wholly left of the view", -8, 10},
      {"wholly above the view", 20, -6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    StartCanvas();
    const int32_t n = Create("WALK", c.X, c.Y, 8, 6);
    ASSERT_TRUE(Frame());
    ShowRedraws();
    ASSERT_EQ(Kobu_Update(), 0);  // the window is white now
    SetFrame(n, 1);
    ASSERT_EQ(Kobu_Update(), 0);
    EXPECT_TRUE(SamePixels(ReadWindow(canvas_), OnlyTransferred(WindowRectOf(c.X, c.Y, 8, 6))));
    KillAllCanvases();
  }
}

// Hints that have run out are all closed in the first frame that starts more than 2000 ms after
// their texts were set, and a younger one stays until its own time is up.
TEST_F(Renderer, EveryExpiredHintGoesInTheSameFrame) {
  setup_.ViewLeft = 0, setup_.ViewTop = 0, setup_.ViewWidth = 96, setup_.ViewHeight = 72;
  StartCanvas();
  // Two objects whose hints stand in the top rows, one whose hint stands below row 40.
  const int32_t a = Create("BAR", 2, 0, 12, 4);
  const int32_t b = Create("BAR", 40, 0, 12, 4);
  const int32_t c = Create("BAR", 20, 40, 12, 4);
  ASSERT_TRUE(Frame());
  auto hint = [&](int32_t n, uint32_t tick) {
    KobuHeadless_SetClock(tick, 0);
    ASSERT_EQ(Kobu_ObjectChange(canvas_, n, ocHint, reinterpret_cast<intptr_t>("x")), 0);
  };
  hint(a, 10000);
  hint(b, 10400);
  hint(c, 11000);
  // Whether the window shows the scene without hints above row 41, and everywhere.
  auto topIsScene = [&] {
    const WindowPixels window = ReadWindow(canvas_), scene = model_->Compose();
    for (int32_t y = 0; y < 41; ++y)
      for (int32_t x = 0; x < window.Width; ++x)
        if (window.At(x, y) != scene.At(x, y)) return false;
    return true;
  };
  auto frameAt = [&](uint32_t tick) {
    KobuHeadless_SetClock(tick, 0);
    ASSERT_EQ(Kobu_Update(), 0);
  };
  frameAt(12000);  // a's hint is 2000 ms old: it stays
  EXPECT_FALSE(topIsScene());
  frameAt(12401);  // a's and b's hints are more than 2000 ms old
  EXPECT_TRUE(topIsScene());
  EXPECT_FALSE(SamePixels(ReadWindow(canvas_), model_->Compose())) << "c's hint is still shown";
  frameAt(13001);
  EXPECT_TRUE(SamePixels(ReadWindow(canvas_), model_->Compose()));
}

// The hot-area calls of the hover test below: flags of each.
std::vector<int32_t>& AreaFlags() {
  static std::vector<int32_t> flags;
  return flags;
}
void KOBU_CALL RecordArea(KobuCanvas, int32_t, int32_t flags, const int32_t*, int32_t) {
  AreaFlags().push_back(flags);
}

// While the pointer rests, each frame runs the hover pass when the pointer lies inside the
// window's outer rectangle, not on its edge or beyond it: a hot area over the whole window is
// told the pointer is over it in each such frame, and hears nothing in the others.
TEST_F(Renderer, ARestingPointerIsFollowedInsideTheWindowNotOnItsEdge) {
  StartCanvas();
  KobuWindowState window{};
  ASSERT_EQ(KobuHeadless_GetWindow(canvas_, &window), 0);
  ASSERT_EQ(KobuHeadless_SetForeground(canvas_), 0);
  TControlInfo area{};
  area.Kind = ckHotArea;
  area.Width = window.Width;
  area.Height = window.Height;
  area.u1.Handler = RecordArea;
  ASSERT_GE(Kobu_ControlCreate(canvas_, &area), 1);
  ASSERT_EQ(KobuHeadless_PostMouseMove(canvas_, 5, 5, 0), 0);
  KobuPlatform_ProcessMessages();
  ASSERT_EQ(Kobu_Update(), 0);  // the move ran the pass of this frame
  const int32_t left = window.Left, top = window.Top, right = left + window.Width,
                bottom = top + window.Height;
  struct Step {
    const char* Name;
    int32_t X, Y;  // the pointer, screen coordinates
    bool Runs;
  };
  const Step steps[] = {
      {"inside", left + 5, top + 5, true},
      {"one in from the left and top edges", left + 1, top + 1, true},
      {"on the left edge", left, top + 5, false},
      {"on the top edge", left + 5, top, false},
      {"one in from the right and bottom edges", right - 1, bottom - 1, true},
      {"on the right edge", right, top + 5, false},
      {"on the bottom edge", left + 5, bottom, false},
      {"beyond the window", right + 20, bottom + 20, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Name);
    ASSERT_EQ(KobuHeadless_SetCursorPos(step.X, step.Y), 0);
    for (int32_t frame = 0; frame < 2; ++frame) {
      AreaFlags().clear();
      ASSERT_EQ(Kobu_Update(), 0);
      EXPECT_EQ(AreaFlags(), step.Runs ? std::vector<int32_t>{hfOver} : std::vector<int32_t>{});
    }
  }
}

}  // namespace
}  // namespace kobu::model
