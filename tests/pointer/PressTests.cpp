// Presses inside the view reach OnPointer in workspace coordinates with the press flags and
// the clickable objects hit pixel-exactly, layer by layer from 10 down.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "pointer/PointerScene.h"

namespace kobu {
namespace {

using PressTest = PointerScene;

std::vector<int32_t> ObjectsReported() {
  std::vector<int32_t> objects;
  for (const PointerCall& call : Log().Pointer) objects.push_back(call.Object);
  return objects;
}

// An archive holding BLOCK and a picture FAR whose directory rectangle lies at the end of the
// numbers, as a damaged directory can say (nothing checks the rectangles against the atlas).
std::string ArchiveWithAFarPicture() {
  TestArchive archive("pointer-far");
  archive.Add("BLOCK", 20, 20, BlockPicture());
  const std::string base = archive.Write();
  std::vector<uint8_t> directory = ReadFileBytes(base + ".datbk");
  std::vector<uint8_t> entry(48, 0);
  const std::string id = "FAR";
  std::copy(id.begin(), id.end(), entry.begin());
  const int32_t rect[] = {INT32_MAX - 10, 0, INT32_MAX, 20};
  for (int field = 0; field < 4; ++field)
    for (int i = 0; i < 4; ++i)
      entry[32 + 4 * field + i] = static_cast<uint8_t>(static_cast<uint32_t>(rect[field]) >> (8 * i));
  directory.insert(directory.end(), entry.begin(), entry.end());
  directory[32] = 2;  // the entry count
  WriteFileBytes(base + ".datbk", directory);
  return base;
}

TEST_F(PressTest, PressFlagsComeFromTheShiftStateAndTheButton) {
  struct Case {
    int32_t Button, Shift, Flags;
  };
  const Case cases[] = {
      {KOBU_BUTTON_LEFT, KOBU_LEFT, 1},
      {KOBU_BUTTON_LEFT, 0, 1},  // the button that causes the press counts as down
      {KOBU_BUTTON_LEFT, KOBU_LEFT | KOBU_SHIFT, 1},
      {KOBU_BUTTON_RIGHT, KOBU_RIGHT | KOBU_SHIFT, 3},
      {KOBU_BUTTON_LEFT, KOBU_LEFT | KOBU_ALT, 3},
      {KOBU_BUTTON_RIGHT, KOBU_RIGHT | KOBU_LEFT, 3},
      {KOBU_BUTTON_MIDDLE, KOBU_MIDDLE, 4},
      {KOBU_BUTTON_LEFT, KOBU_LEFT | KOBU_CTRL, 5},
      {KOBU_BUTTON_MIDDLE, KOBU_MIDDLE | KOBU_SHIFT | KOBU_ALT, 7},
      {KOBU_BUTTON_LEFT, KOBU_LEFT | KOBU_DOUBLE, 9},
      {KOBU_BUTTON_RIGHT, KOBU_RIGHT | KOBU_DOUBLE | KOBU_CTRL, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "button " << c.Button << " shift " << c.Shift);
    Log().Pointer.clear();
    Press(100, 50, c.Button, c.Shift);
    ASSERT_EQ(Log().Pointer.size(), 1u);
    EXPECT_EQ(Log().Pointer[0],
              (PointerCall{canvas_, 100 - kViewLeft, 50 - kViewTop, c.Flags, 0, &gUserData}));
    Release(100, 50, c.Button);
  }
}

TEST_F(PressTest, ThePressIsReportedInWorkspaceCoordinates) {
  ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, 5, 7), 0);
  Frame();
  Press(70, 30);
  ASSERT_EQ(Log().Pointer.size(), 1u);
  EXPECT_EQ(Log().Pointer[0].X, 70 - kViewLeft + 5);
  EXPECT_EQ(Log().Pointer[0].Y, 30 - kViewTop + 7);
}

TEST_F(PressTest, APressAfterTheViewMovedWithoutARebuildIsReportedThroughItsNewPlace) {
  TCanvasProperties record{};
  record.Flags = cpViewOrigin;
  record.ViewLeft = kViewLeft + 10;
  record.ViewTop = kViewTop + 5;
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &record), 0);
  Frame();
  Press(100, 50);
  ASSERT_EQ(Log().Pointer.size(), 1u);
  EXPECT_EQ(Log().Pointer[0].X, 100 - kViewLeft - 10);
  EXPECT_EQ(Log().Pointer[0].Y, 50 - kViewTop - 5);
}

TEST_F(PressTest, PressesOutsideTheViewReportNothing) {
  const std::pair<int32_t, int32_t> outside[] = {{kViewLeft - 1, 50},
                                                 {kViewLeft + kViewWidth, 50},
                                                 {100, kViewTop - 1},
                                                 {100, kViewTop + kViewHeight},
                                                 {5, 5}};
  for (const auto& [x, y] : outside) Press(x, y);
  EXPECT_TRUE(Log().Pointer.empty());
  // The corners inside are the view's own.
  Press(kViewLeft, kViewTop);
  Press(kViewLeft + kViewWidth - 1, kViewTop + kViewHeight - 1);
  EXPECT_EQ(Log().Pointer.size(), 2u);
}

TEST_F(PressTest, HitsGoFromLayerTenDownWithTheLowestIndexOfEachLayer) {
  const int32_t onFive = AddObject(10, 10, 5);
  const int32_t onThree = AddObject(5, 15, 3);
  const int32_t lowOnSeven = AddObject(60, 10, 7, "BLOCK", 1, 0);
  const int32_t highOnSeven = AddObject(65, 15, 7, "BLOCK", 1, 30);  // drawn on top of the other
  const int32_t onTen = AddObject(100, 10, 10);
  const int32_t onZero = AddObject(100, 15, 0);
  const int32_t onEleven = AddObject(10, 60, 11);
  const int32_t onSixteen = AddObject(15, 65, 16);
  const int32_t notClickable = AddObject(60, 60, 8, "BLOCK", 0);
  const int32_t framed = AddObject(100, 60, 9, "TWOFRAMES");
  AddObject(40, 60, 6, "__PRIVATE");  // a picture of its own: all white, its key colour
  ASSERT_EQ(Kobu_ObjectChange(canvas_, framed, ocFrame, 1), 0);
  Frame();
  (void)onEleven;
  (void)onSixteen;
  (void)notClickable;
  (void)highOnSeven;

  struct Case {
    const char* Name;
    int32_t X, Y;  // workspace
    std::vector<int32_t> Objects;
  };
  const Case cases[] = {
      {"two layers overlap", 20, 20, {onFive, onThree}},
      {"layer 5 alone", 12, 12, {onFive}},
      {"transparent on 5, solid on 3", 12, 27, {onThree}},
      {"within a layer the lowest index wins", 70, 20, {lowOnSeven}},
      {"layers 10 and 0", 105, 20, {onTen, onZero}},
      {"layers 11 and 16 are never hit", 20, 70, {0}},
      {"not clickable", 65, 65, {0}},
      {"transparent in the frame shown", 105, 65, {0}},
      {"solid in the frame shown", 115, 65, {framed}},
      {"nothing there", 125, 90, {0}},
      {"a private picture is transparent all over", 45, 65, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Log().Pointer.clear();
    Press(WindowX(c.X), WindowY(c.Y));
    EXPECT_EQ(ObjectsReported(), c.Objects);
    for (const PointerCall& call : Log().Pointer) {
      EXPECT_EQ(call.X, c.X);
      EXPECT_EQ(call.Y, c.Y);
      EXPECT_EQ(call.Flags, 1);
    }
  }
}

// A frame is drawn with its own bottom-left pixel as the key colour; a press hits the object
// exactly where that drawing shows it, whatever frame 0 or the rest of the picture holds.
TEST_F(PressTest, HitsFollowTheKeyColourOfTheFrameShown) {
  const int32_t keyed = AddObject(10, 10, 5, "KEYED");
  ASSERT_EQ(Kobu_ObjectChange(canvas_, keyed, ocFrame, 1), 0);
  const int32_t tall = AddObject(60, 10, 5, "TALL");  // 20 high: the top half of the picture
  Frame();

  constexpr uint32_t kBackground = Rgb(0, 60, 0);
  struct Case {
    const char* Name;
    int32_t X, Y;    // workspace
    uint32_t Shown;  // what the window shows there
    int32_t Object;
  };
  const Case cases[] = {
      {"the shown frame's key colour", 12, 15, kBackground, 0},
      {"frame 0's key colour, solid in the shown frame", 24, 14, kHole, keyed},
      {"solid in the shown frame", 27, 25, kSolid, keyed},
      {"the key colour of the object's bottom-left pixel", 62, 27, kBackground, 0},
      {"solid above it", 62, 12, kSolid, tall},
  };
  const WindowPixels window = ReadWindow(canvas_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(window.At(WindowX(c.X), WindowY(c.Y)), c.Shown);
    Log().Pointer.clear();
    Press(WindowX(c.X), WindowY(c.Y));
    EXPECT_EQ(ObjectsReported(), std::vector<int32_t>{c.Object});
  }
}

TEST_F(PressTest, AViewOutlineIsTestedAtTheLastMovesPosition) {
  // The outline: the left half of the view rectangle.
  const TKobuPoint points[] = {{kViewLeft, kViewTop},
                               {kViewLeft + 60, kViewTop},
                               {kViewLeft + 60, kViewTop + kViewHeight},
                               {kViewLeft, kViewTop + kViewHeight}};
  const TPolygonRef polygon{4, points};
  TCanvasProperties properties{};
  properties.Flags = cpViewPolygons;
  properties.ViewPolygonCount = 1;
  properties.ViewPolygons = &polygon;
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &properties), 0);
  Frame();

  Move(kViewLeft + 100, 50);  // in the view rectangle, outside the outline
  Press(kViewLeft + 10, 50);
  EXPECT_TRUE(Log().Pointer.empty());
  Move(kViewLeft + 10, 50);
  Press(kViewLeft + 100, 50);  // the press itself lies outside: the move's position counts
  ASSERT_EQ(Log().Pointer.size(), 1u);
  EXPECT_EQ(Log().Pointer[0].X, 100);
  Move(5, 5);  // outside the view altogether
  Press(kViewLeft + 10, 50);
  EXPECT_EQ(Log().Pointer.size(), 1u);
}

// Arithmetic that 32 bits cannot hold fails as it does anywhere else: the window shows the
// failure in a message box, and the press reports nothing after it.
TEST_F(PressTest, APressWhoseNumbersOverflowFailsVisibly) {
  struct Case {
    const char* Name;
    std::function<void()> Arrange;
    int32_t X, Y;  // the press, in the window
  };
  const Case cases[] = {
      {"the workspace point of the press",
       [this] {
         // The view's corner far to the left of the window; its outline over the window's
         // left part, so a press there lies in the view.
         static const TKobuPoint box[] = {{0, 0}, {60, 0}, {60, 120}, {0, 120}};
         static const TPolygonRef outline{4, box};
         TCanvasProperties properties{};
         properties.Flags = cpViewPolygons | cpViewOrigin;
         properties.ViewPolygonCount = 1;
         properties.ViewPolygons = &outline;
         properties.ViewLeft = INT32_MIN + 10;
         properties.ViewTop = kViewTop;
         ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &properties), 0);
       },
       20, 50},
      {"the column of the frame shown",
       [this] {
         // Over a clickable object on layer 3, one on layer 5 showing a frame past 32 bits.
         AddObject(10, 30, 3);
         const int32_t far = AddObject(10, 30, 5);
         ASSERT_EQ(Kobu_ObjectChange(canvas_, far, ocFrame, INT32_MAX / 10), 0);
       },
       WindowX(15), WindowY(35)},
      {"the atlas column of the point tested",
       [this] {
         // Over a clickable object on layer 3, one on layer 5 whose picture's rectangle starts
         // 10 columns before the largest number: its column 15 is no number.
         const std::string base = ArchiveWithAFarPicture();
         TCanvasProperties properties{};
         properties.Flags = cpArchive;
         properties.ArchivePath = base.c_str();
         ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &properties), 0);
         AddObject(10, 30, 3);
         AddObject(10, 30, 5, "FAR");
         Frame();
       },
       WindowX(25), WindowY(35)},
      {"the right edge of the view",
       [this] {
         // A view so wide that its right edge in the window lies past the largest number.
         TCanvasProperties properties{};
         properties.Flags = cpViewSize;
         properties.ViewWidth = INT32_MAX - kViewLeft + 1;
         properties.ViewHeight = kViewHeight;
         ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &properties), 0);
       },
       kViewLeft + 20, kViewTop + 20},
      {"the window rectangle of a menu",
       [this] {
         // A menu whose right edge in the window, past the view's corner plus its place, is
         // no number, though its place in the workspace is.
         static TPopupItem item{1, "Item", 0, 1, 0, 0};
         TPopupInfo info{INT32_MAX - kViewLeft, 0, &item, 1, nullptr, 0};
         ASSERT_EQ(Kobu_PopupCreate(canvas_, &info), 1);
       },
       kViewLeft + 20, kViewTop + 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TearDown();  // each case on a canvas of its own
    SetUp();
    c.Arrange();
    Move(c.X, c.Y);
    TakeMessageBoxes();
    Press(c.X, c.Y);
    EXPECT_TRUE(Log().Pointer.empty());
    EXPECT_EQ(TakeMessageBoxes().size(), 1u);
  }
}

TEST_F(PressTest, NoOnPointerNoCall) {
  TCanvasProperties properties{};
  properties.Flags = cpCallbacks;
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &properties), 0);
  AddObject(10, 10, 5);
  Frame();
  Press(WindowX(15), WindowY(15));
  EXPECT_TRUE(Log().Pointer.empty());
}

}  // namespace
}  // namespace kobu
