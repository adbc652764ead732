// Object changes and the damage they spread: after any sequence of new frames, moves and
// layer changes, the next frame shows exactly the scene composed from scratch.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <climits>
#include <cstddef>

#include "renderer/SceneTest.h"

#if defined(__SANITIZE_ADDRESS__)
#define KOBU_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KOBU_TEST_ASAN 1
#endif
#endif
#ifdef KOBU_TEST_ASAN
// The sanitizer's runtime answers for the heap in use; declared here, as not every compiler
// ships the header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace kobu::model {
namespace {

class ObjectChanges : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    StartCanvas();
  }
};

// Three objects in a chain: the first overlaps the second, the second the third, the first
// not the third. A change of the first reaches the third through the second.
TEST_F(ObjectChanges, DamageSpreadsAlongAChainOfOverlaps) {
  const int32_t first = Create("BLOCK", 0, 0, 10, 10, 3);
  Create("WALK", 8, 2, 8, 6, 2);
  Create("GEM", 14, 0, 5, 9, 3);
  ASSERT_TRUE(Frame());
  SetFrame(first, 1);
  ASSERT_TRUE(Frame());
  Move(first, 2, 1);
  ASSERT_TRUE(Frame());
  SetLayer(first, 1);
  EXPECT_TRUE(Frame());
}

// A long chain of overlapping objects: spreading damage along it needs no deep call stack.
TEST_F(ObjectChanges, ALongChainIsRestoredWhole) {
  std::vector<int32_t> chain;
  for (int32_t i = 0; i < 1200; ++i)
    chain.push_back(Create("BLOCK", (i * 7) % 140, (i * 3) % 100, 10, 10, i % 3));
  ASSERT_TRUE(Frame());
  SetFrame(chain.front(), 1);
  SetFrame(chain.back(), 1);
  ASSERT_TRUE(Frame());
  Move(chain[600], 60, 40);
  EXPECT_TRUE(Frame());
}

TEST_F(ObjectChanges, ChangesRepeatedBeforeAFrame) {
  const int32_t a = Create("WALK", 4, 4, 8, 6, 2);
  const int32_t b = Create("GEM", 8, 6, 5, 9, 2);
  ASSERT_TRUE(Frame());
  // Two new frames: the second is drawn over the restored background, not over the first.
  SetFrame(a, 1);
  SetFrame(a, 3);
  ASSERT_TRUE(Frame());
  // Two moves: both former places are restored.
  Move(b, 30, 20);
  Move(b, 40, 25);
  ASSERT_TRUE(Frame());
  // A move and new frames of an object waiting to be drawn.
  SetFrame(b, 1);
  Move(b, 5, 5);
  SetFrame(b, 2);
  Move(b, 6, 7);
  EXPECT_TRUE(Frame());
}

// The object that moves onto others is redrawn with them in layer order: those above it stay
// above it.
// Tens of thousands of restores at different places without a frame between them.
TEST_F(SceneTest, ManyChangesBetweenTwoFrames) {
  setup_.WorkspaceWidth = 1024;
  setup_.WorkspaceHeight = 1024;
  StartCanvas();
  const int32_t a = Create("BLOCK", 4, 4, 10, 10);
  const int32_t b = Create("WALK", 30, 20, 8, 6);
  ASSERT_TRUE(Frame());
  // Away from where it showed, then one pixel on at a time far from the view.
  for (int32_t i = 0; i < 20000; ++i) {
    Move(a, 100 + i % 900, 100 + (i / 900) % 900);
    if (i % 1000 == 0) SetFrame(b, (i / 1000) % 4);
  }
  ASSERT_TRUE(Frame());
  Move(a, 20, 18);
  EXPECT_TRUE(Frame());
}

TEST_F(ObjectChanges, AnObjectMovedUnderOthersStaysUnderThem) {
  Create("RED", 0, 0, 40, 40, 5);
  const int32_t green = Create("GREEN", 50, 0, 40, 40, 3);
  ASSERT_TRUE(Frame());
  Move(green, 10, 5);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(ShownAt(20, 20), kRed);
  EXPECT_EQ(ShownAt(45, 20), kGreen);
}

// A layer change restores first: neither the object's old pixels under its new ones, nor a
// neighbour drawn over an untouched object above it.
TEST_F(ObjectChanges, ALayerChangeLeavesNoStalePixels) {
  const int32_t moved = Create("GEM", 0, 0, 5, 9, 2);
  const int32_t direct = Create("BLOCK", 3, 2, 10, 10, 3);
  const int32_t above = Create("WALK", 11, 5, 8, 6, 4);  // overlaps direct, not moved
  ASSERT_TRUE(Frame());
  SetLayer(moved, 5);
  ASSERT_TRUE(Frame());
  SetLayer(moved, 1);
  SetFrame(moved, 2);  // its mask differs: the old frame must not show through
  ASSERT_TRUE(Frame());
  SetLayer(direct, 6);
  SetLayer(direct, 0);
  SetFrame(above, 2);
  EXPECT_TRUE(Frame());
}

TEST_F(ObjectChanges, FramesBeyondTheStripShowWhatLiesThereInTheAtlas) {
  const int32_t n = Create("GEM", 4, 4, 5, 9);
  for (const int32_t frame : {3, 4, 40, -1, 0}) {
    SCOPED_TRACE(frame);
    SetFrame(n, frame);
    ASSERT_TRUE(Frame());
  }
}

// A frame whose place in the strip cannot be expressed is not drawn; the object waits, and
// shows again with its next frame.
TEST_F(ObjectChanges, AFrameOutOfAllRangeDrawsNothingAndTheNextOneShows) {
  const int32_t n = Create("GEM", 4, 4, 5, 9);
  const int32_t cover = Create("BLOCK", 6, 8, 10, 10, 12);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(Kobu_ObjectChange(canvas_, n, ocFrame, INT32_MAX), 0);
  model_->Kill(n);  // nothing of it shows
  ASSERT_TRUE(Frame());
  SetFrame(cover, 1);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(Kobu_ObjectChange(canvas_, n, ocFrame, 1), 0);
  model_->Create(n, "GEM", 4, 4, 5, 9, 10, 0, 1);
  EXPECT_TRUE(Frame());
}

TEST_F(ObjectChanges, AMoveWhoseBoxCannotBeExpressedChangesNothing) {
  const TObjectInfo wide = ObjectRecord("BAR", 0, 0, INT32_MAX - 100, 4);
  const int32_t n = Kobu_ObjectCreate(canvas_, &wide);
  ASSERT_GE(n, 1);
  EXPECT_EQ(Kobu_ObjectChange(canvas_, n, ocMove, Packed(200, 0)), errFailed);
  ASSERT_EQ(Kobu_ObjectKill(canvas_, n), 0);
  EXPECT_TRUE(Frame());
}

// A 64-bit host passes the value in a pointer-sized number: one wider than the 32 bits it
// stands for is refused where a number is stored (the frame, the position) and is none of the
// marker's three values; it is never cut down to its low bits.
TEST_F(ObjectChanges, ValuesWiderThanThirtyTwoBitsAreNotCutDown) {
  if constexpr (sizeof(intptr_t) < 8) GTEST_SKIP() << "a 32-bit host cannot pass such values";
  const int64_t above = int64_t{1} << 32;
  const int32_t n = Create("GEM", 4, 4, 5, 9);
  ASSERT_TRUE(Frame());
  struct Case {
    int32_t Request;
    int64_t Value;
    int32_t Result;
  };
  const Case cases[] = {
      {ocFrame, above + 1, errFailed},
      {ocFrame, -above, errFailed},
      {ocMove, above + Packed(20, 30), errFailed},
      {ocMove, int64_t{INT32_MIN} - 1, errFailed},
      {ocMarker, above + 1, 0},
      {ocMarker, above - 1, 0},  // -1 in its low bits: no toggle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Request << " " << c.Value);
    EXPECT_EQ(Kobu_ObjectChange(canvas_, n, c.Request, static_cast<intptr_t>(c.Value)), c.Result);
    ASSERT_TRUE(Frame());  // the object as it was: frame 0, in its place, no marker
  }
  // The packed position's 32 bits come signed or unsigned alike.
  Move(n, 40000, 6);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(Kobu_ObjectChange(canvas_, n, ocMove, static_cast<int32_t>(Packed(50000, 7))), 0);
  model_->Move(n, 50000, 7);
  EXPECT_TRUE(Frame());
}

// An object ordered by a line far below its box: a move that would take the line past the
// largest number is refused, and the object stays where it was.
TEST_F(ObjectChanges, AMoveWhoseOrderingLineCannotBeExpressedChangesNothing) {
  const int32_t n = Create("BLOCK", 4, 4, 10, 10, 10, INT32_MAX - 50);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(Kobu_ObjectChange(canvas_, n, ocMove, Packed(20, 60)), errFailed);
  ASSERT_TRUE(Frame());
  Move(n, 20, 50);  // the line is then the largest number: accepted
  EXPECT_TRUE(Frame());
}

TEST_F(ObjectChanges, ObjectsPartlyOrWhollyOutsideTheView) {
  const int32_t n = Create("BLOCK", 60, 44, 10, 10);  // the view shows 0..63 x 0..47
  const int32_t far = Create("WALK", 100, 80, 8, 6);
  ASSERT_TRUE(Frame());
  SetFrame(n, 1);
  SetFrame(far, 2);
  ASSERT_TRUE(Frame());
  Move(far, 58, 40);
  ASSERT_TRUE(Frame());
  Move(n, 150, 110);  // at the workspace edge: its right part lies outside the workspace
  ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, 100, 80), 0);
  model_->Scroll(100, 80);
  EXPECT_TRUE(Frame());
}

// Two archives with the same layout: in the second, the object picture has a hole of its key
// colour. After a canvas has drawn its objects from the first archive, the second is opened
// without a rebuild and the canvas is redrawn in full: the hole shows what the first archive
// left behind it. Moving the object on top away restores the background under it and under
// every object it overlaps, so from then on the hole of the object below shows the background.
class ObjectsAfterAnArchiveSwitch : public ::testing::Test {
 protected:
  static constexpr int32_t kW = 60, kH = 40, kViewLeft = 20, kViewTop = 10;
  static constexpr uint32_t kFrameOld = 0x0000FF, kFrameNew = 0x000080, kBack = 0xFF0000;
  static constexpr uint32_t kOld = 0x00FF00, kNew = 0x008000, kHoleKey = 0x808080;

  void SetUp() override { StartHeadlessEngine(); }
  void TearDown() override { KillAllCanvases(); }

  // A 6 × 6 picture of one colour, key colour bottom-left, with a 2 × 2 hole at (2, 2) or none.
  static std::vector<uint32_t> Sprite(uint32_t colour, bool holed) {
    std::vector<uint32_t> colours = SolidWithKey(6, 6, colour, kHoleKey);
    for (int32_t y = 2; y < 4 && holed; ++y)
      for (int32_t x = 2; x < 4; ++x) colours[static_cast<size_t>(y * 6 + x)] = kHoleKey;
    return colours;
  }
  static std::string Archive(const std::string& name, uint32_t frame, uint32_t sprite, bool holed) {
    TestArchive archive(name);
    archive.AddSolid("FRAME", kW, kH, frame)
        .AddSolid("BACK", 30, 20, kBack)
        .Add("OBJ", 6, 6, Sprite(sprite, holed));
    return archive.Write();
  }
  static KobuCanvas ShownCanvas(const std::string& base) {
    const KobuCanvas canvas =
        CreateCanvasOrFail(CanvasRecord(base, "FRAME", "BACK", kW, kH, kViewLeft, kViewTop, 30, 20));
    EXPECT_EQ(Kobu_CanvasSetState(canvas, csShow), 0);
    // The lower object at (3, 3), the upper one at (6, 3) over its right half.
    for (const auto& [x, layer] : {std::pair{3, 5}, std::pair{6, 10}}) {
      const TObjectInfo info = ObjectRecord("OBJ", x, 3, 6, 6, layer, 0, 0);
      EXPECT_GE(Kobu_ObjectCreate(canvas, &info), 1);
    }
    return canvas;
  }
  static void Render(KobuCanvas canvas) {
    ASSERT_EQ(Kobu_CanvasSwitch(canvas), 0);
    ASSERT_EQ(Kobu_CanvasSetState(canvas, csShow), 0);
    ASSERT_EQ(Kobu_Update(), 0);
    KobuPlatform_ProcessMessages();
  }
};

TEST_F(ObjectsAfterAnArchiveSwitch, AMoveRestoresTheBackgroundUnderTheObjectsItOverlaps) {
  static int run = 0;
  enum class RedrawBy { ItsOwnSwitch, CtrlAltR };
  for (const RedrawBy redrawBy : {RedrawBy::ItsOwnSwitch, RedrawBy::CtrlAltR}) {
    SCOPED_TRACE(redrawBy == RedrawBy::ItsOwnSwitch ? "the canvas named the new archive" : "Ctrl+Alt+R");
    ++run;
    const std::string first = Archive("switch-old" + std::to_string(run), kFrameOld, kOld, false);
    const std::string second = Archive("switch-new" + std::to_string(run), kFrameNew, kNew, true);
    const KobuCanvas canvas = ShownCanvas(first);
    const KobuCanvas other = ShownCanvas(first);
    Render(canvas);
    Render(other);
    TCanvasProperties record{};
    record.Flags = cpArchive;
    record.ArchivePath = second.c_str();
    ASSERT_EQ(Kobu_CanvasSetProperties(redrawBy == RedrawBy::ItsOwnSwitch ? canvas : other, &record), 0);
    if (redrawBy == RedrawBy::CtrlAltR) {
      ASSERT_EQ(Kobu_CanvasSwitch(canvas), 0);
      ASSERT_EQ(Kobu_CanvasSetState(canvas, csShow), 0);
      ASSERT_EQ(KobuHeadless_PostKeyUp(canvas, 'R', KOBU_CTRL | KOBU_ALT), 0);
      KobuPlatform_ProcessMessages();
    }
    Render(canvas);
    // The full redraw: the new frame picture; the lower object's hole at workspace x 5 shows the
    // old picture of that object, the rest of its hole lies under the upper object.
    WindowPixels window = ReadWindow(canvas);
    EXPECT_EQ(window.At(0, 0), kFrameNew);
    EXPECT_EQ(window.At(kViewLeft + 4, kViewTop + 5), kNew);
    EXPECT_EQ(window.At(kViewLeft + 5, kViewTop + 5), kOld);

    ASSERT_EQ(Kobu_ObjectChange(canvas, 2, ocMove, Packed(20, 12)), 0);
    Render(canvas);
    window = ReadWindow(canvas);
    const struct {
      int32_t X, Y;
      uint32_t Colour;
      const char* What;
    } pixels[] = {
        {4, 5, kNew, "the lower object"},
        {5, 5, kBack, "its hole, outside where the upper object was"},
        {6, 5, kBack, "its hole, where the upper object was"},
        {8, 4, kNew, "the lower object, where the upper object was"},
        {20, 12, kNew, "the upper object at its new place"},
        {22, 14, kBack, "the upper object's hole at its new place"},
    };
    for (const auto& p : pixels) {
      EXPECT_EQ(window.At(kViewLeft + p.X, kViewTop + p.Y), p.Colour)
          << p.What << " at workspace (" << p.X << ", " << p.Y << ")";
    }
    KillAllCanvases();
  }
}

// The bytes the process has allocated and not freed yet.
size_t HeapBytesInUse() {
#ifdef KOBU_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// A host keeps changing a hidden canvas that is not current, so it gets no frame, for a long
// time: the engine's memory must not grow with the number of changes. The heap is read after
// every round of changes; the least of a stretch of rounds early on and of the same stretch at
// the end must be about the same (lists that fill and are cut come back to where they were).
enum class Churn {
  MadeAndKilledInOnePlace,
  MadeAndKilledInManyPlaces,
  MovedToAndFro,
  MovedOnAndOn,
  MovedBetweenLayers
};

struct ChurnCase {
  const char* Name;
  Churn Kind;
  int32_t ChangesPerRound;
};

void PrintTo(const ChurnCase& c, std::ostream* out) {
  *out << c.Name;
}

class ChangesWithoutFrames : public SceneTest, public ::testing::WithParamInterface<ChurnCase> {};

TEST_P(ChangesWithoutFrames, KeepTheMemoryTheyTake) {
  const ChurnCase& c = GetParam();
  StartCanvas();
  // Objects that stay: the changes reach them through their overlaps.
  Create("BLOCK", 10, 10, 10, 10, 3);
  Create("WALK", 30, 20, 8, 6, 12);
  const int32_t mover = Create("GEM", 40, 8, 5, 9, 4);
  ASSERT_TRUE(Frame());
  // The host shows another canvas and draws it every round; this one waits, hidden.
  TCanvasProperties record = setup_.Record();
  const KobuCanvas front = CreateCanvasOrFail(record);
  ASSERT_EQ(Kobu_CanvasSwitch(front), 0);
  ASSERT_EQ(Kobu_CanvasSetState(canvas_, csHide), 0);

  constexpr int kRounds = 80, kStretch = 20;
  size_t early = SIZE_MAX, late = SIZE_MAX;
  int32_t step = 0;
  for (int round = 0; round < kRounds; ++round) {
    for (int32_t i = 0; i < c.ChangesPerRound; ++i, ++step) {
      switch (c.Kind) {
        case Churn::MadeAndKilledInOnePlace:
          Kill(Create("BLOCK", 14, 12, 10, 10, 3));
          break;
        case Churn::MadeAndKilledInManyPlaces:
          Kill(Create("BLOCK", 6 + 13 * (step % 7), 4 + 9 * (step % 5), 10, 10, step % 3));
          break;
        case Churn::MovedToAndFro:
          Move(mover, 12 + step % 2, 10 + step % 3);
          break;
        case Churn::MovedOnAndOn:  // a pixel at a time, never to the same place twice
          Move(mover, step % 400, step / 400);
          break;
        case Churn::MovedBetweenLayers:
          SetLayer(mover, 2 + step % 2);
          break;
      }
    }
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(Kobu_Update(), 0);
    KobuPlatform_ProcessMessages();
    const size_t bytes = HeapBytesInUse();
    if (round >= kStretch && round < 2 * kStretch) early = std::min(early, bytes);
    if (round >= kRounds - kStretch) late = std::min(late, bytes);
  }
  const size_t changes = static_cast<size_t>(kRounds - 2 * kStretch) * c.ChangesPerRound;
  EXPECT_LT(late, early + 256 * 1024)
      << "the heap grew by " << (late - early) << " bytes in " << changes << " changes";

  // Shown again and current, the canvas shows the scene.
  ASSERT_EQ(Kobu_CanvasSwitch(canvas_), 0);
  ASSERT_EQ(Kobu_CanvasSetState(canvas_, csShow), 0);
  EXPECT_TRUE(Frame());
}

INSTANTIATE_TEST_SUITE_P(
    AHiddenCanvas, ChangesWithoutFrames,
    ::testing::Values(ChurnCase{"AnObjectMadeAndKilledInOnePlace", Churn::MadeAndKilledInOnePlace, 1000},
                      ChurnCase{"ObjectsMadeAndKilledInManyPlaces", Churn::MadeAndKilledInManyPlaces, 1000},
                      ChurnCase{"AnObjectMovedToAndFro", Churn::MovedToAndFro, 3000},
                      ChurnCase{"AnObjectMovedOnAndOn", Churn::MovedOnAndOn, 3000},
                      ChurnCase{"AnObjectMovedBetweenTwoLayers", Churn::MovedBetweenLayers, 5000}),
    [](const ::testing::TestParamInfo<ChurnCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace kobu::model

namespace kobu::model {
namespace {

// Changes whose boxes cross one another, on a hidden canvas that is not current: the damage
// waiting for its next frame must take no more memory than the changes themselves would. Thin
// upright boxes crossed by thin flat ones cover a grid whose pieces far outnumber the boxes.
struct CrossingCase {
  const char* Name;
  int32_t Upright, Flat;  // how many of each, a pixel wide or high, two pixels apart
  int32_t Rounds;         // each box made and killed this many times
};

TEST_F(SceneTest, CrossingChangesWithoutFramesKeepTheirMemorySmall) {
  const CrossingCase cases[] = {
      {"as many upright boxes as flat ones", 2048, 2048, 4},
      {"more upright boxes than flat ones", 4096, 1024, 4},
  };
  StartCanvas();
  ASSERT_TRUE(Frame());
  TCanvasProperties record = setup_.Record();
  const KobuCanvas front = CreateCanvasOrFail(record);
  ASSERT_EQ(Kobu_CanvasSwitch(front), 0);
  ASSERT_EQ(Kobu_CanvasSetState(canvas_, csHide), 0);
  for (const CrossingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const size_t before = HeapBytesInUse();
    size_t most = before;
    for (int32_t round = 0; round < c.Rounds; ++round) {
      for (int32_t i = 0; i < c.Upright; ++i) Kill(Create("RED", 2 * i, 0, 1, 2 * c.Flat));
      for (int32_t j = 0; j < c.Flat; ++j) Kill(Create("RED", 0, 2 * j, 2 * c.Upright, 1));
      most = std::max(most, HeapBytesInUse());
    }
    // Each change could be listed by its own box in 16 bytes, and a few times over.
    const size_t changes = static_cast<size_t>(c.Rounds) * (c.Upright + c.Flat) * 2;
    EXPECT_LT(most - before, changes * 16 * 8 + 1024 * 1024)
        << "the heap grew by " << (most - before) << " bytes in " << changes << " changes";
  }
  ASSERT_EQ(Kobu_CanvasSwitch(canvas_), 0);
  ASSERT_EQ(Kobu_CanvasSetState(canvas_, csShow), 0);
  EXPECT_TRUE(Frame());
}

}  // namespace
}  // namespace kobu::model
