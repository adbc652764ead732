// The object table as a host sees it: indexes, corrections of the record, drawing order,
// overlaps, kills and stamps, checked through the results of the exports and the pixels of
// the window.
#include <gtest/gtest.h>

#include <climits>

#include "renderer/SceneTest.h"

namespace kobu::model {
namespace {

class ObjectTable : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    StartCanvas();
  }
};

// Each step creates ('c') or kills ('k' with an index) and expects the index it names.
TEST_F(ObjectTable, IndexesReuseTheLowestFreeRow) {
  struct Step {
    char Op;
    int32_t Index;
  };
  const Step steps[] = {{'c', 1}, {'c', 2}, {'c', 3}, {'k', 1}, {'c', 1}, {'k', 2}, {'k', 3}, {'c', 2},
                        {'c', 3}, {'c', 4}, {'k', 2}, {'k', 3}, {'k', 4}, {'c', 2}, {'c', 3}};
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(1, s.Op) + std::to_string(s.Index));
    if (s.Op == 'c') {
      EXPECT_EQ(Create("WALK", 4 * s.Index, 3, 8, 6), s.Index);
    } else {
      Kill(s.Index);
    }
  }
  EXPECT_TRUE(Frame());
}

TEST_F(ObjectTable, IndexesThatNameNoObjectAreRefusedAndChangeNothing) {
  const int32_t a = Create("WALK", 5, 5, 8, 6);
  const int32_t b = Create("GEM", 20, 5, 5, 9);
  Kill(a);
  ASSERT_TRUE(Frame());
  for (const int32_t index : {0, -1, a, b + 1, 1000}) {
    SCOPED_TRACE(index);
    for (const int32_t request : {ocFrame, ocMove, ocLayer}) {
      EXPECT_EQ(Kobu_ObjectChange(canvas_, index, request, 1), errNoObject);
    }
    EXPECT_EQ(Kobu_ObjectKill(canvas_, index), 0);
  }
  // An unknown request on a live object: no change, result 0.
  EXPECT_EQ(Kobu_ObjectChange(canvas_, b, 9, 1), 0);
  EXPECT_EQ(Kobu_ObjectChange(canvas_, b, 0, 1), 0);
  EXPECT_TRUE(Frame());
}

// Two objects overlapping at workspace (20, 20); which colour shows there.
struct OrderCase {
  const char* Name;
  int32_t LayerA, YA, BaselineA;
  int32_t LayerB, YB, BaselineB;
  bool AOnTop;
};

void PrintTo(const OrderCase& c, std::ostream* out) {
  *out << c.Name;
}

class DrawingOrder : public ObjectTable, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(DrawingOrder, DecidesWhichObjectShows) {
  const OrderCase& c = GetParam();
  Create("RED", 0, c.YA, 40, 40, c.LayerA, c.BaselineA);
  Create("GREEN", 10, c.YB, 40, 40, c.LayerB, c.BaselineB);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(ShownAt(20, 20), c.AOnTop ? kRed : kGreen);
}

INSTANTIATE_TEST_SUITE_P(
    Layers, DrawingOrder,
    ::testing::Values(OrderCase{"HigherLayerOnTop", 3, 0, 0, 2, 0, 0, true},
                      OrderCase{"Layer17GoesTo10AboveLayer9", 17, 0, 0, 9, 0, 0, true},
                      OrderCase{"Layer17GoesTo10BelowLayer11", 17, 0, 0, 11, 0, 0, false},
                      OrderCase{"LayerMinus1GoesTo10AboveLayer9", -1, 0, 0, 9, 0, 0, true},
                      OrderCase{"Layer16AboveLayer11", 16, 0, 0, 11, 0, 0, true},
                      OrderCase{"LargerKeyOnTop", 4, 0, 12, 4, 0, 10, true},
                      OrderCase{"KeyIsYPlusBaseline", 4, 5, 10, 4, 0, 14, true},
                      OrderCase{"EqualKeysTheLaterObjectBelow", 4, 0, 20, 4, 0, 20, true},
                      OrderCase{"BaselineZeroIsTheHeight", 4, 0, 0, 4, 0, 39, true},
                      OrderCase{"BaselineZeroIsTheHeightAgain", 4, 0, 0, 4, 0, 41, false}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.Name; });

TEST_F(ObjectTable, MovingAnObjectPutsItBeforeObjectsWithAnEqualKey) {
  const int32_t red = Create("RED", 0, 0, 40, 40, 4, 20);
  Create("GREEN", 10, 0, 40, 40, 4, 20);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(ShownAt(20, 20), kRed);
  Move(red, 0, 0);  // same place, but it goes into the list again: newest first, below
  ASSERT_TRUE(Frame());
  EXPECT_EQ(ShownAt(20, 20), kGreen);
}

TEST_F(ObjectTable, ALayerChangeToTheSameLayerPutsTheObjectBelowItsEquals) {
  const int32_t red = Create("RED", 0, 0, 40, 40, 4, 20);
  Create("GREEN", 10, 0, 40, 40, 4, 20);
  SetLayer(red, 4);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(ShownAt(20, 20), kGreen);
  SetLayer(red, 20);  // out of range: layer 10, above layer 4
  ASSERT_TRUE(Frame());
  EXPECT_EQ(ShownAt(20, 20), kRed);
}

// A layer change to a value outside 0..16 puts the object on layer 10: above an object on
// layer 9 and below one on layer 11. Values inside the range show that the scene tells them apart.
TEST_F(ObjectTable, ALayerChangeOutOfRangeGoesToLayerTen) {
  struct Case {
    int32_t Layer;
    uint32_t OverLayer9, UnderLayer11;  // shown where the changed object meets each of them
  };
  const Case cases[] = {
      {20, kRed, kBlue}, {17, kRed, kBlue}, {-1, kRed, kBlue},  {INT32_MIN, kRed, kBlue},
      {10, kRed, kBlue}, {12, kRed, kRed},  {8, kGreen, kBlue},
  };
  Create("GREEN", 0, 0, 40, 40, 9);
  Create("BLUE", 30, 0, 40, 40, 11);
  const int32_t red = Create("RED", 10, 0, 40, 40, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Layer);
    SetLayer(red, 4);
    ASSERT_TRUE(Frame());
    SetLayer(red, c.Layer);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(ShownAt(20, 20), c.OverLayer9);
    EXPECT_EQ(ShownAt(45, 20), c.UnderLayer11);
  }
}

// Pairs of boxes: the second is drawn above the first. When either moves away, the other one
// must be whole on screen, also where they shared only one column or row of pixels.
struct SharedPixelsCase {
  const char* Name;
  const char* PictureA;
  int32_t XA, YA, WA, HA;
  const char* PictureB;
  int32_t XB, YB, WB, HB;
};

void PrintTo(const SharedPixelsCase& c, std::ostream* out) {
  *out << c.Name;
}

class SharedPixels : public ObjectTable, public ::testing::WithParamInterface<SharedPixelsCase> {};

TEST_P(SharedPixels, TheObjectLeftBehindIsWhole) {
  const SharedPixelsCase& c = GetParam();
  for (const bool moveFirst : {true, false}) {
    SCOPED_TRACE(moveFirst ? "the lower one moves" : "the upper one moves");
    const int32_t a = Create(c.PictureA, c.XA, c.YA, c.WA, c.HA, 1);
    const int32_t b = Create(c.PictureB, c.XB, c.YB, c.WB, c.HB, 2);
    ASSERT_TRUE(Frame());
    Move(moveFirst ? a : b, 50, 30);
    ASSERT_TRUE(Frame());
    // And back: the returning object is drawn in order over the one that stayed.
    Move(moveFirst ? a : b, moveFirst ? c.XA : c.XB, moveFirst ? c.YA : c.YB);
    ASSERT_TRUE(Frame());
    SetFrame(moveFirst ? b : a, 1);
    ASSERT_TRUE(Frame());
    Kill(a);
    Kill(b);
    ASSERT_TRUE(Frame());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, SharedPixels,
    ::testing::Values(SharedPixelsCase{"OneColumn", "BLOCK", 0, 0, 10, 10, "BLOCK", 9, 0, 10, 10},
                      SharedPixelsCase{"OneRow", "BLOCK", 0, 0, 10, 10, "BLOCK", 3, 9, 10, 10},
                      SharedPixelsCase{"OneCorner", "BLOCK", 0, 0, 10, 10, "BLOCK", 9, 9, 10, 10},
                      SharedPixelsCase{"OnePixelWide", "BLOCK", 0, 0, 10, 10, "THIN", 4, 2, 1, 5},
                      SharedPixelsCase{"OnePixelHigh", "BLOCK", 0, 0, 10, 10, "FLAT", 2, 4, 6, 1},
                      SharedPixelsCase{"OnePixelWideBelow", "THIN", 4, 2, 1, 5, "BLOCK", 0, 0, 10, 10},
                      SharedPixelsCase{"Touching", "BLOCK", 0, 0, 10, 10, "BLOCK", 10, 0, 10, 10},
                      SharedPixelsCase{"Overlapping", "BLOCK", 0, 0, 10, 10, "BLOCK", 8, 0, 10, 10}),
    [](const ::testing::TestParamInfo<SharedPixelsCase>& info) { return info.param.Name; });

TEST_F(ObjectTable, KillingAnObjectRedrawsWhatItCoveredAndLeavesNoTrace) {
  const int32_t a = Create("BLOCK", 0, 0, 10, 10, 1);
  const int32_t b = Create("WALK", 6, 4, 8, 6, 2);
  const int32_t c = Create("GEM", 12, 2, 5, 9, 3);
  ASSERT_TRUE(Frame());
  Kill(b);
  ASSERT_TRUE(Frame());
  // Later changes of the neighbours do not reach the dead object.
  SetFrame(a, 1);
  SetFrame(c, 2);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(Create("BAR", 30, 30, 12, 4), b);
  EXPECT_TRUE(Frame());
}

// A moved object is no longer the neighbour of those it left: killing it later must not mark
// their neighbours dirty without restoring them (a new frame would then be drawn over the old).
TEST_F(ObjectTable, KillingAnObjectThatMovedAwayLeavesNoStalePixels) {
  const int32_t a = Create("BLOCK", 0, 0, 10, 10, 1);
  const int32_t b = Create("BLOCK", 8, 0, 10, 10, 1);
  const int32_t c = Create("GEM", 16, 0, 5, 9, 1);
  ASSERT_TRUE(Frame());
  Move(a, 40, 30);
  ASSERT_TRUE(Frame());
  Kill(a);
  SetFrame(c, 1);
  SetFrame(b, 1);
  EXPECT_TRUE(Frame());
}

TEST_F(ObjectTable, UnknownImageIdsAndWidthZeroCreateNothing) {
  TakeMessageBoxes();
  const TObjectInfo unknown = ObjectRecord("NOPE", 0, 0, 8, 6);
  EXPECT_EQ(Kobu_ObjectCreate(canvas_, &unknown), errFailed);
  const std::vector<std::string> boxes = TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "ZUZIDIDAD: ID='NOPE' doesn't exist");
  const TObjectInfo noWidth = ObjectRecord("WALK", 0, 0, 0, 6);
  EXPECT_EQ(Kobu_ObjectCreate(canvas_, &noWidth), errFailed);
  TObjectInfo noId = ObjectRecord("WALK", 0, 0, 8, 6);
  noId.ImageId = nullptr;
  EXPECT_EQ(Kobu_ObjectCreate(canvas_, &noId), errFailed);
  EXPECT_EQ(Kobu_ObjectCreate(canvas_, nullptr), errFailed);
  // Boxes whose right or bottom edge cannot be expressed.
  const TObjectInfo tooWide = ObjectRecord("WALK", INT32_MAX - 2, 0, 8, 6);
  EXPECT_EQ(Kobu_ObjectCreate(canvas_, &tooWide), errFailed);
  const TObjectInfo tooTall = ObjectRecord("WALK", 0, INT32_MAX - 2, 8, 6);
  EXPECT_EQ(Kobu_ObjectCreate(canvas_, &tooTall), errFailed);
  ASSERT_TRUE(Frame());
  // No row was taken; the id is looked up upper-cased.
  EXPECT_EQ(Create("walk", 0, 0, 8, 6), 1);
  model_->Kill(1);
  model_->Create(1, "WALK", 0, 0, 8, 6);
  EXPECT_TRUE(Frame());
}

// The line an object is ordered by in its layer, Y + Baseline, must be a number like its
// edges: a record whose line cannot be expressed creates nothing.
TEST_F(ObjectTable, ObjectsWhoseOrderingLineCannotBeExpressedAreRefused) {
  struct LineCase {
    const char* Name;
    int32_t Y, Height, Baseline;
  };
  const LineCase cases[] = {{"BelowTheLargest", INT32_MAX - 20, 6, 100},
                            {"LargestBaseline", 4, 6, INT32_MAX},
                            {"AboveTheSmallest", INT32_MIN + 5, 6, -10},
                            {"SmallestBaseline", -1, 6, INT32_MIN}};
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TObjectInfo info = ObjectRecord("WALK", 4, c.Y, 8, c.Height, 10, c.Baseline);
    EXPECT_EQ(Kobu_ObjectCreate(canvas_, &info), errFailed);
  }
  ASSERT_TRUE(Frame());
  // No row was taken; the largest line that can be expressed is accepted.
  EXPECT_EQ(Create("WALK", 4, 3, 8, 6, 10, INT32_MAX - 3), 1);
  EXPECT_TRUE(Frame());
}

// An object of a negative size, of an archive picture or of a picture of its own, is made
// like any other: it draws nothing and overlaps nothing.
TEST_F(ObjectTable, ObjectsWithANegativeSizeDrawNothingAndOverlapNothing) {
  struct SizeCase {
    const char* Picture;
    int32_t Width, Height;
  };
  const int32_t block = Create("BLOCK", 0, 0, 10, 10);
  const SizeCase cases[] = {
      {"WALK", -8, 6}, {"__PRIVATE", -8, 6}, {"__PRIVATE", 8, -6}, {"__PRIVATE", -8, -6}};
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::string(c.Picture) + " " + std::to_string(c.Width) + " x " + std::to_string(c.Height));
    const TObjectInfo info = ObjectRecord(c.Picture, 4, 4, c.Width, c.Height);
    ASSERT_EQ(Kobu_ObjectCreate(canvas_, &info), 2);
    ASSERT_TRUE(Frame());
    EXPECT_EQ(Kobu_ObjectChange(canvas_, 2, ocFrame, 1), 0);
    EXPECT_EQ(Kobu_ObjectChange(canvas_, 2, ocMove, Packed(2, 2)), 0);
    SetFrame(block, 1);
    EXPECT_TRUE(Frame());
    EXPECT_EQ(Kobu_ObjectKill(canvas_, 2), 0);
    EXPECT_EQ(Kobu_ObjectChange(canvas_, 2, ocFrame, 0), errNoObject);
    EXPECT_TRUE(Frame());
  }
}

TEST_F(ObjectTable, AMoveTakesItsPositionPacked) {
  const int32_t n = Create("BLOCK", 0, 0, 10, 10);
  Move(n, 100, 50);
  ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, 80, 40), 0);
  model_->Scroll(80, 40);
  ASSERT_TRUE(Frame());
  EXPECT_EQ(ReadWindow(canvas_).At(setup_.ViewLeft + 20 + 2, setup_.ViewTop + 10 + 1),
            model_->PictureColour("BLOCK", 2, 1));
  // The largest packed value: (65535, 65535), far outside the workspace.
  EXPECT_EQ(Kobu_ObjectChange(canvas_, n, ocMove, static_cast<intptr_t>(0xFFFFFFFFu)), 0);
  model_->Move(n, 65535, 65535);
  EXPECT_TRUE(Frame());
}

// "__PRIVATE" as the host writes it gives the object a picture of its own, blank white, whose
// bottom-left pixel is its key: nothing of it shows. Written in any other case it is the
// reserved id all the same, but an archive handle of an empty rectangle at the atlas's corner:
// its frames read the atlas from there, where the frame picture lies, keyed by the atlas pixel
// at the frame's bottom left. Neither consults the directory or shows a message.
TEST_F(ObjectTable, TheReservedIdGivesAPictureOfItsOwnOnlyInUpperCase) {
  ASSERT_EQ(archive_.RectOf("FRAME").Left, 0);
  ASSERT_EQ(archive_.RectOf("FRAME").Top, 0);
  TakeMessageBoxes();
  Create("BLOCK", 10, 10, 10, 10);
  struct Case {
    const char* Id;
    bool Blank;
  };
  for (const Case& c : {Case{"__PRIVATE", true}, Case{"__private", false}, Case{"__Private", false}}) {
    SCOPED_TRACE(c.Id);
    const TObjectInfo info = ObjectRecord(c.Id, 6, 8, 8, 6);
    const int32_t n = Kobu_ObjectCreate(canvas_, &info);
    ASSERT_GE(n, 1);
    // The atlas from (0, 0) is the frame picture's.
    if (!c.Blank) model_->Create(n, "FRAME", 6, 8, 8, 6, 10, 0, 0);
    EXPECT_TRUE(Frame());
    if (!c.Blank) {
      SetFrame(n, 1);
      EXPECT_TRUE(Frame());
    }
    Kill(n);
    EXPECT_TRUE(Frame());
  }
  EXPECT_TRUE(TakeMessageBoxes().empty());
}

class Stamps : public ObjectTable {
 protected:
  ::testing::AssertionResult StampAt(int32_t x, int32_t y) {
    TObjectInfo info = ObjectRecord("STAMP", x, y, 7, 7);
    info.Flags = ofStamp;
    if (const int32_t result = Kobu_ObjectCreate(canvas_, &info); result != 0) {
      return ::testing::AssertionFailure() << "stamp returned " << result;
    }
    model_->Stamp("STAMP", x, y, 7, 7);
    return ::testing::AssertionSuccess();
  }
};

TEST_F(Stamps, AStampShowsUnderTheObjectsAndStaysWhenTheyMoveAway) {
  const int32_t a = Create("BLOCK", 0, 0, 10, 10);
  const int32_t b = Create("GEM", 12, 3, 5, 9);
  ASSERT_TRUE(Frame());
  ASSERT_TRUE(StampAt(6, 4));
  ASSERT_TRUE(Frame());
  Move(a, 40, 30);
  ASSERT_TRUE(Frame());
  Move(b, 45, 32);
  ASSERT_TRUE(Frame());
  Move(b, 10, 5);
  ASSERT_TRUE(Frame());
  // A stamp is no object: the next object still takes index 3.
  EXPECT_EQ(Create("BAR", 2, 2, 12, 4), 3);
  EXPECT_TRUE(Frame());
}

TEST_F(Stamps, StampsOnStampsAndAtTheEdgesOfTheWorkspace) {
  Create("WALK", 0, 0, 8, 6);
  ASSERT_TRUE(StampAt(-3, -2));
  ASSERT_TRUE(StampAt(2, 1));
  ASSERT_TRUE(StampAt(setup_.WorkspaceWidth - 4, 30));
  ASSERT_TRUE(Frame());
  ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, setup_.WorkspaceWidth - setup_.ViewWidth + 3, 10), 0);
  model_->Scroll(setup_.WorkspaceWidth - setup_.ViewWidth + 3, 10);
  EXPECT_TRUE(Frame());
}

TEST_F(Stamps, AStampIsGoneAfterTheNextRebuild) {
  const int32_t a = Create("BLOCK", 0, 0, 10, 10);
  ASSERT_TRUE(StampAt(6, 4));
  ASSERT_TRUE(Frame());
  TCanvasProperties rebuild{};
  rebuild.Flags = cpRebuild;
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &rebuild), 0);
  model_->Rebuild();
  ASSERT_TRUE(Frame());
  Move(a, 30, 20);
  EXPECT_TRUE(Frame());
}

TEST_F(Stamps, AStampOfAnUnknownPictureFailsAndDrawsNothing) {
  TakeMessageBoxes();
  TObjectInfo info = ObjectRecord("NOPE", 0, 0, 7, 7);
  info.Flags = ofStamp;
  EXPECT_EQ(Kobu_ObjectCreate(canvas_, &info), errFailed);
  EXPECT_EQ(TakeMessageBoxes().size(), 1u);
  EXPECT_TRUE(Frame());
}

}  // namespace
}  // namespace kobu::model
