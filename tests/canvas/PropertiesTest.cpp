// Applying properties records: the order of the steps, what a failing step leaves, cursors,
// callbacks, keys, polygon regions and the window shape.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "CanvasTest.h"

namespace kobu {
namespace {

constexpr int32_t kWidth = 40, kHeight = 30;
constexpr int32_t kViewLeft = 10, kViewTop = 8, kViewWidth = 20, kViewHeight = 10;

class PropertiesTest : public CanvasTest {
 protected:
  void SetUp() override {
    CanvasTest::SetUp();
    TestArchive archive(UniqueArchiveName("props"));
    std::vector<uint32_t> pattern;
    for (int32_t y = 0; y < kViewHeight; ++y)
      for (int32_t x = 0; x < kViewWidth; ++x) pattern.push_back(PatternColour(x, y));
    archive.AddSolid("FRAME", kWidth, kHeight, kRed)
        .AddSolid("GREENFRAME", kWidth, kHeight, kGreen)
        .Add("BACK", kViewWidth, kViewHeight, pattern)
        .AddSolid("TEXTFRAME", 320, 40, kRed)
        .AddSolid("TEXTBACK", 320, 40, kBlue);
    base_ = archive.Write();
  }

  TCanvasProperties Record() const {
    return CanvasRecord(base_, "FRAME", "BACK", kWidth, kHeight, kViewLeft, kViewTop, kViewWidth,
                        kViewHeight);
  }
  KobuCanvas ShownCanvas(const TCanvasProperties& record) {
    const KobuCanvas canvas = CreateCanvasOrFail(record);
    EXPECT_EQ(Kobu_CanvasSetState(canvas, csShow), 0);
    KobuPlatform_ProcessMessages();
    return canvas;
  }
  static void PressKey(KobuCanvas canvas, int32_t key, int32_t shift) {
    ASSERT_EQ(KobuHeadless_PostKeyUp(canvas, key, shift), 0);
    KobuPlatform_ProcessMessages();
  }
  // The window shows the frame picture of colour frame and the background in the view.
  static void ExpectFrameAndView(KobuCanvas canvas, uint32_t frame) {
    const WindowPixels window = ReadWindow(canvas);
    ASSERT_EQ(window.Width, kWidth);
    ASSERT_EQ(window.Height, kHeight);
    int wrong = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const bool inView =
            x >= kViewLeft && x < kViewLeft + kViewWidth && y >= kViewTop && y < kViewTop + kViewHeight;
        const uint32_t expected = inView ? PatternColour(x - kViewLeft, y - kViewTop) : frame;
        if (window.At(x, y) != expected && wrong++ < 5)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is 0x" << std::hex << window.At(x, y)
                        << ", not 0x" << expected;
      }
    }
  }
  static bool AllWhite(KobuCanvas canvas) {
    const WindowPixels window = ReadWindow(canvas);
    for (uint32_t colour : window.Colours)
      if (colour != kWhiteColour) return false;
    return !window.Colours.empty();
  }

  std::string base_;
};

TEST_F(PropertiesTest, ACanvasWithoutPropertiesHasTheFormsSettings) {
  TCanvasProperties nothing{};
  const KobuCanvas canvas = CreateCanvasOrFail(nothing);
  const KobuWindowState state = WindowOf(canvas);
  EXPECT_EQ(state.Visible, 0);
  EXPECT_EQ(state.Left, 268);
  EXPECT_EQ(state.Top, 140);
  EXPECT_EQ(state.Width, 399);
  EXPECT_EQ(state.Height, 237);
  EXPECT_EQ(state.Colour, kBtnFaceColour);
  EXPECT_EQ(state.Cursor, crDefault);
}

TEST_F(PropertiesTest, TheWindowTakesPositionSizeAndColour) {
  TCanvasProperties record = Record();
  record.Left = -5;
  record.Top = 17;
  record.Flags |= cpWindowColour;
  record.WindowColour = 0x123456;
  const KobuWindowState state = WindowOf(CreateCanvasOrFail(record));
  EXPECT_EQ(state.Left, -5);
  EXPECT_EQ(state.Top, 17);
  EXPECT_EQ(state.Width, kWidth);
  EXPECT_EQ(state.Height, kHeight);
  EXPECT_EQ(state.Colour, 0x123456u);
}

TEST_F(PropertiesTest, TheFirstFrameShowsTheFramePictureAroundTheView) {
  ExpectFrameAndView(ShownCanvas(Record()), kRed);
}

// The archive is switched before the pictures are fetched, so an id is found in the archive
// the same record names, not in the one open before.
TEST_F(PropertiesTest, AnImageIdIsFoundInTheArchiveOfTheSameRecord) {
  CreateCanvasOrFail(Record());
  TestArchive other(UniqueArchiveName("other"));
  other.AddSolid("ONLYHERE", kWidth, kHeight, kYellow).AddSolid("BACK", kViewWidth, kViewHeight, kBlue);
  TCanvasProperties record = CanvasRecord(other.Write(), "ONLYHERE", "BACK", kWidth, kHeight, kViewLeft,
                                          kViewTop, kViewWidth, kViewHeight);
  const KobuCanvas canvas = CreateCanvasOrFail(record);
  const WindowPixels window = ReadWindow(canvas);
  EXPECT_EQ(window.At(0, 0), kYellow);
  EXPECT_EQ(window.At(kViewLeft, kViewTop), kBlue);
  EXPECT_TRUE(TakeMessageBoxes().empty());
}

TEST_F(PropertiesTest, AFailingStepKeepsTheEarlierStepsOnly) {
  const KobuCanvas canvas = ShownCanvas(Record());
  TCanvasProperties record{};
  record.Flags = cpPosition | cpFramePicture | cpWindowColour | cpCursors;
  record.Left = 7;
  record.Top = 9;
  // The frame picture fails; the position is applied before it, colour and cursors after it.
  record.FrameImageId = "NOPE";
  record.WindowColour = kYellow;
  record.Cursor = crHandPoint;
  EXPECT_EQ(Kobu_CanvasSetProperties(canvas, &record), errFailed);
  EXPECT_EQ(TakeMessageBoxes(), std::vector<std::string>{"ZUZIDIDAD: ID='NOPE' doesn't exist"});
  const KobuWindowState state = WindowOf(canvas);
  EXPECT_EQ(state.Left, 7);
  EXPECT_EQ(state.Top, 9);
  EXPECT_EQ(state.Colour, kBtnFaceColour);
  EXPECT_EQ(state.Cursor, crDefault);
  // The old frame picture went before the new one failed: a full redraw shows the window colour.
  PressKey(canvas, 'R', KOBU_CTRL | KOBU_ALT);
  ExpectFrameAndView(canvas, kBtnFaceColour);
}

// A view moved so far that its place in the window, seen from the workspace offset, is no
// number is only stored without a rebuild, as any other view is: the call succeeds and its
// next frame is the full redraw, here of a new frame picture with the view off the window.
TEST_F(PropertiesTest, AViewMovedFarAwayWithoutARebuildIsStored) {
  struct Case {
    const char* Name;
    int32_t OffsetX, OffsetY, ViewLeft, ViewTop;
  };
  const Case cases[] = {
      {"far right", -100, 0, INT32_MAX - kViewWidth, kViewTop},
      {"far left", 100, 0, INT32_MIN, kViewTop},
      {"far down", 0, -100, kViewLeft, INT32_MAX - kViewHeight},
      {"far up", 0, 100, kViewLeft, INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const KobuCanvas canvas = CreateCanvasOrFail(Record());
    ASSERT_EQ(Kobu_CanvasSwitch(canvas), 0);
    ASSERT_EQ(Kobu_CanvasSetState(canvas, csShow), 0);
    ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas, c.OffsetX, c.OffsetY), 0);
    ASSERT_EQ(Kobu_Update(), 0);
    TCanvasProperties record{};
    record.Flags = cpViewOrigin | cpFramePicture;
    record.ViewLeft = c.ViewLeft;
    record.ViewTop = c.ViewTop;
    record.FrameImageId = "GREENFRAME";
    EXPECT_EQ(Kobu_CanvasSetProperties(canvas, &record), 0);
    ASSERT_EQ(Kobu_Update(), 0);
    const WindowPixels window = ReadWindow(canvas);
    EXPECT_EQ(std::count(window.Colours.begin(), window.Colours.end(), kGreen), kWidth * kHeight);
    EXPECT_EQ(Kobu_CanvasKill(canvas), 0);
  }
}

TEST_F(PropertiesTest, CreateFailsCleanlyWhenAStepFails) {
  struct Case {
    const char* Name;
    void (*Spoil)(TCanvasProperties&);
  };
  const Case cases[] = {
      {"unknown frame id", [](TCanvasProperties& r) { r.FrameImageId = "MISSING"; }},
      {"unknown background id", [](TCanvasProperties& r) { r.BackgroundImageId = "MISSING"; }},
      {"no frame id", [](TCanvasProperties& r) { r.FrameImageId = nullptr; }},
      {"no archive path", [](TCanvasProperties& r) { r.ArchivePath = nullptr; }},
      {"rebuild without background", [](TCanvasProperties& r) { r.Flags &= ~cpBackgroundPicture; }},
      {"no view polygons", [](TCanvasProperties& r) { r.Flags |= cpViewPolygons; }},
      {"no shape polygons", [](TCanvasProperties& r) { r.Flags |= cpShapePolygons; }},
      {"negative window size", [](TCanvasProperties& r) { r.Width = -1; }},
      // One pixel wide, and a pixel more than the largest picture holds.
      {"window past the largest picture",
       [](TCanvasProperties& r) { r.Width = 1, r.Height = (1 << 28) + 1; }},
      {"tiled workspace past the largest picture",
       [](TCanvasProperties& r) {
         r.Flags |= cpWorkspaceSize | cpTile;
         r.WorkspaceWidth = 1, r.WorkspaceHeight = (1 << 28) + 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TCanvasProperties record = Record();
    c.Spoil(record);
    EXPECT_EQ(Kobu_CanvasCreate(&record), KobuCanvas{errCreateFailed});
    TakeMessageBoxes();
  }
}

TEST_F(PropertiesTest, NullPolygonPointsFailAndShortPolygonsAreEmpty) {
  const KobuCanvas canvas = CreateCanvasOrFail(Record());
  const TKobuPoint two[] = {{0, 0}, {10, 10}};
  const TPolygonRef nullPoints[] = {{4, nullptr}};
  const TPolygonRef shortPolygon[] = {{2, two}};
  TCanvasProperties record{};
  record.Flags = cpViewPolygons;
  record.ViewPolygonCount = 1;
  record.ViewPolygons = nullPoints;
  EXPECT_EQ(Kobu_CanvasSetProperties(canvas, &record), errFailed);
  record.ViewPolygons = shortPolygon;
  EXPECT_EQ(Kobu_CanvasSetProperties(canvas, &record), 0);
  // An empty outline shows nothing of the workspace: the frame picture is everywhere.
  EXPECT_EQ(Kobu_CanvasSetState(canvas, csShow), 0);
  PressKey(canvas, 'R', KOBU_CTRL | KOBU_ALT);
  const WindowPixels window = ReadWindow(canvas);
  for (uint32_t colour : window.Colours) ASSERT_EQ(colour, kRed);
}

TEST_F(PropertiesTest, TheShapeChangesOnlyAtARebuild) {
  const KobuCanvas canvas = CreateCanvasOrFail(Record());
  // Two squares; the count 0 case still takes the first one.
  const TKobuPoint left[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const TKobuPoint right[] = {{20, 0}, {30, 0}, {30, 10}, {20, 10}};
  const TPolygonRef polygons[] = {{4, left}, {4, right}};
  struct Case {
    int32_t Count;
    bool RightInside;
  };
  bool rightInside = true;  // no shape yet: the whole window
  for (const Case& c : {Case{2, true}, Case{0, false}, Case{1, false}, Case{2, true}}) {
    SCOPED_TRACE(c.Count);
    TCanvasProperties record{};
    record.Flags = cpShapePolygons;
    record.ShapePolygonCount = c.Count;
    record.ShapePolygons = polygons;
    ASSERT_EQ(Kobu_CanvasSetProperties(canvas, &record), 0);
    EXPECT_EQ(KobuHeadless_HitTest(canvas, 25, 5), rightInside ? 1 : 0) << "not before the rebuild";
    rightInside = c.RightInside;
    record.Flags = cpRebuild;
    ASSERT_EQ(Kobu_CanvasSetProperties(canvas, &record), 0);
    EXPECT_EQ(KobuHeadless_HitTest(canvas, 5, 5), 1);
    EXPECT_EQ(KobuHeadless_HitTest(canvas, 9, 9), 1);
    EXPECT_EQ(KobuHeadless_HitTest(canvas, 10, 5), 0);
    EXPECT_EQ(KobuHeadless_HitTest(canvas, 15, 20), 0);
    EXPECT_EQ(KobuHeadless_HitTest(canvas, 25, 5), c.RightInside ? 1 : 0);
  }
}

TEST_F(PropertiesTest, CursorsFollowTheRecordsAndSurviveFailures) {
  const KobuCanvas canvas = CreateCanvasOrFail(Record());
  TCanvasProperties cursors{};
  cursors.Flags = cpCursors;
  cursors.Cursor = 0x1234FFEB;  // the low 16 bits: crHandPoint
  cursors.SpareCursor = 5;
  cursors.ItemCursor = crDefault;
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas, &cursors), 0);
  EXPECT_EQ(WindowOf(canvas).Cursor, crHandPoint);

  struct Case {
    const char* Name;
    TCanvasProperties Record;
    int32_t Result;
    int32_t Cursor;
  };
  TCanvasProperties colour{};
  colour.Flags = cpWindowColour;
  TCanvasProperties badId{};
  badId.Flags = cpBackgroundPicture;
  badId.BackgroundImageId = "NOPE";
  TCanvasProperties badRebuild{};  // the background picture is gone after the failure above
  badRebuild.Flags = cpRebuild;
  TCanvasProperties cursorThenFailure{};
  cursorThenFailure.Flags = cpCursors | cpRebuild;
  cursorThenFailure.Cursor = crDefault;
  const Case cases[] = {
      {"a call without cursors", colour, 0, crHandPoint},
      {"a failing picture step", badId, errFailed, crHandPoint},
      {"a failing rebuild", badRebuild, errFailed, crHandPoint},
      {"a cursor set before the failure stays", cursorThenFailure, errFailed, crDefault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Kobu_CanvasSetProperties(canvas, &c.Record), c.Result);
    EXPECT_EQ(WindowOf(canvas).Cursor, c.Cursor);
    TakeMessageBoxes();
  }
}

struct KeyCall {
  KobuCanvas Canvas;
  int32_t Key, Shift;
  void* UserData;
  friend bool operator==(const KeyCall&, const KeyCall&) = default;
};
std::vector<KeyCall> keyCalls;
void KOBU_CALL RecordKey(KobuCanvas canvas, int32_t key, int32_t shift, void* userData) {
  keyCalls.push_back({canvas, key, shift, userData});
}

TEST_F(PropertiesTest, EveryKeyReleaseReachesOnKey) {
  int host = 0;
  TCanvasProperties record = Record();
  record.Flags |= cpCallbacks | cpUserData;
  record.OnKey = &RecordKey;
  record.UserData = &host;
  const KobuCanvas canvas = ShownCanvas(record);
  keyCalls.clear();
  const struct {
    int32_t Key, Shift, Reported;
  } keys[] = {
      {'A', 0, 0},
      {'D', KOBU_CTRL | KOBU_ALT, ksCtrl | ksAlt},
      {'D', KOBU_CTRL | KOBU_ALT, ksCtrl | ksAlt},
      {'R', KOBU_CTRL | KOBU_ALT, ksCtrl | ksAlt},
      {'V', KOBU_CTRL | KOBU_ALT | KOBU_SHIFT, ksCtrl | ksAlt | ksShift},
      {'Q', KOBU_SHIFT | KOBU_LEFT | KOBU_DOUBLE, ksShift},
  };
  std::vector<KeyCall> expected;
  for (const auto& k : keys) {
    PressKey(canvas, k.Key, k.Shift);
    expected.push_back({canvas, k.Key, k.Reported, &host});
  }
  EXPECT_EQ(keyCalls, expected);

  TCanvasProperties cleared{};
  cleared.Flags = cpCallbacks;
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas, &cleared), 0);
  PressKey(canvas, 'A', 0);
  EXPECT_EQ(keyCalls.size(), expected.size());
}

// Ctrl+Alt+R redraws a canvas that is not current at once, and only that key does.
TEST_F(PropertiesTest, CtrlAltRRedrawsAtOnce) {
  const KobuCanvas canvas = ShownCanvas(Record());
  TCanvasProperties green{};
  green.Flags = cpFramePicture;
  green.FrameImageId = "GREENFRAME";
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas, &green), 0);
  KobuPlatform_ProcessMessages();
  ExpectFrameAndView(canvas, kRed);
  PressKey(canvas, 'R', KOBU_ALT);
  PressKey(canvas, 'X', KOBU_CTRL | KOBU_ALT);
  ExpectFrameAndView(canvas, kRed);
  PressKey(canvas, 'R', KOBU_CTRL | KOBU_ALT | KOBU_SHIFT);
  ExpectFrameAndView(canvas, kGreen);
}

// A canvas whose view can hold a floating line; its text object is made by an empty line.
KobuCanvas TextCanvas(const std::string& base, const char* line) {
  TCanvasProperties record = CanvasRecord(base, "TEXTFRAME", "TEXTBACK", 320, 40, 0, 0, 320, 40);
  record.Flags |= cpTextBox;
  record.TextBox = TTextBox{2, 2, 316, 16, 0, 0xFFFFFF, 0x000000};
  const KobuCanvas canvas = CreateCanvasOrFail(record);
  EXPECT_EQ(Kobu_DisplayFloatingText(canvas, line, static_cast<int32_t>(std::strlen(line))), 0);
  return canvas;
}

// Ctrl+Alt+V queues the version line and the credit line; what the canvas shows for each is
// what a twin canvas shows that was given that line by the host.
TEST_F(PropertiesTest, CtrlAltVQueuesTheVersionLines) {
  uint32_t tick = 1000;
  const KobuCanvas canvas = TextCanvas(base_, "");
  ASSERT_EQ(Kobu_CanvasSwitch(canvas), 0);
  ASSERT_EQ(Kobu_CanvasSetState(canvas, csShow), 0);
  ASSERT_EQ(KobuHeadless_SetClock(tick += 4000, 0), 0);
  ASSERT_EQ(Kobu_Update(), 0);  // the empty line has expired: nothing is queued
  const WindowPixels plain = ReadWindow(canvas);
  PressKey(canvas, 'V', KOBU_CTRL | KOBU_ALT);
  ASSERT_EQ(Kobu_Update(), 0);
  const WindowPixels first = ReadWindow(canvas);
  ASSERT_EQ(KobuHeadless_SetClock(tick += 2600, 0), 0);  // two lines queued: 2500 ms each
  ASSERT_EQ(Kobu_Update(), 0);
  const WindowPixels second = ReadWindow(canvas);
  EXPECT_NE(first.Colours, plain.Colours);
  EXPECT_NE(second.Colours, first.Colours);

  for (const auto& [line, shown] : {std::pair{"KobuVideo graphics engine, ver 1.0", &first},
                                    std::pair{"Built on zlib, pixman, FreeType and SDL", &second}}) {
    SCOPED_TRACE(line);
    const KobuCanvas twin = TextCanvas(base_, line);
    ASSERT_EQ(Kobu_CanvasSwitch(twin), 0);
    ASSERT_EQ(Kobu_Update(), 0);
    EXPECT_EQ(ReadWindow(twin).Colours, shown->Colours);
  }
}

// A frame that fails inside the window's own handling, a paint or the Ctrl+Alt+R key, is shown
// to the user in a message box, one for each message, and the window goes on: a later key
// release reaches OnKey, and once the frame can be composed again the window shows it. The
// Ctrl+Alt+R release whose frame failed ends there, without its OnKey call. Here the frames
// fail because the floating text cannot follow a scroll to the largest offset.
TEST_F(PropertiesTest, AFailureInsideTheWindowsOwnHandlingIsShownAndTheWindowGoesOn) {
  struct Case {
    const char* Name;
    void (*Post)(KobuCanvas canvas);
  };
  const Case cases[] = {
      {"paint", [](KobuCanvas canvas) { ASSERT_EQ(KobuHeadless_Expose(canvas, 0, 0, 5, 5), 0); }},
      {"Ctrl+Alt+R",
       [](KobuCanvas canvas) { ASSERT_EQ(KobuHeadless_PostKeyUp(canvas, 'R', KOBU_CTRL | KOBU_ALT), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const KobuCanvas canvas = TextCanvas(base_, "");
    TCanvasProperties callbacks{};
    callbacks.Flags = cpCallbacks;
    callbacks.OnKey = &RecordKey;
    ASSERT_EQ(Kobu_CanvasSetProperties(canvas, &callbacks), 0);
    ASSERT_EQ(Kobu_CanvasSwitch(canvas), 0);
    ASSERT_EQ(Kobu_CanvasSetState(canvas, csShow), 0);
    ASSERT_EQ(Kobu_Update(), 0);
    KobuPlatform_ProcessMessages();
    const WindowPixels before = ReadWindow(canvas);
    TakeMessageBoxes();
    keyCalls.clear();

    ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas, INT32_MAX, 0), 0);
    EXPECT_EQ(Kobu_Update(), errUpdateFailed);
    EXPECT_TRUE(TakeMessageBoxes().empty()) << "an export answers with its code alone";
    c.Post(canvas);
    KobuPlatform_ProcessMessages();
    const std::vector<std::string> shown = TakeMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown[0].empty());
    EXPECT_TRUE(keyCalls.empty());
    EXPECT_TRUE(IsVisible(canvas));

    ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas, 0, 0), 0);
    PressKey(canvas, 'K', 0);  // with the paint still asked for, if it is
    ASSERT_EQ(keyCalls.size(), 1u);
    EXPECT_EQ(keyCalls[0].Key, 'K');
    EXPECT_EQ(Kobu_Update(), 0);
    KobuPlatform_ProcessMessages();
    EXPECT_TRUE(TakeMessageBoxes().empty());
    EXPECT_EQ(ReadWindow(canvas).Colours, before.Colours);
    KillAllCanvases();
  }
}

// A paint message runs a whole frame, so a pending full redraw reaches the window with it.
TEST_F(PropertiesTest, APaintMessageRunsAFrame) {
  const KobuCanvas canvas = ShownCanvas(Record());
  TCanvasProperties green{};
  green.Flags = cpFramePicture;
  green.FrameImageId = "GREENFRAME";
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas, &green), 0);
  KobuPlatform_ProcessMessages();
  ExpectFrameAndView(canvas, kRed);
  ASSERT_EQ(KobuHeadless_Expose(canvas, 0, 0, 1, 1), 0);
  KobuPlatform_ProcessMessages();
  ExpectFrameAndView(canvas, kGreen);
  EXPECT_EQ(WindowOf(canvas).UpdatePending, 0);
}

// With Ctrl+Alt+D on, a frame blanks the window and shows only what it repaints; a record of
// no fields still asks for a full redraw and changes nothing else.
TEST_F(PropertiesTest, FlagsZeroOnlyAsksForAFullRedraw) {
  const KobuCanvas canvas = ShownCanvas(Record());
  ASSERT_EQ(Kobu_CanvasSwitch(canvas), 0);  // hides it: no canvas was current before
  ASSERT_EQ(Kobu_CanvasSetState(canvas, csShow), 0);
  KobuPlatform_ProcessMessages();
  const KobuWindowState before = WindowOf(canvas);
  PressKey(canvas, 'D', KOBU_CTRL | KOBU_ALT);
  ASSERT_EQ(Kobu_Update(), 0);
  EXPECT_TRUE(AllWhite(canvas)) << "a frame with nothing to repaint, redraws shown";

  TCanvasProperties nothing{};
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas, &nothing), 0);
  ASSERT_EQ(Kobu_Update(), 0);
  ExpectFrameAndView(canvas, kRed);
  const KobuWindowState after = WindowOf(canvas);
  EXPECT_EQ(after.Left, before.Left);
  EXPECT_EQ(after.Top, before.Top);
  EXPECT_EQ(after.Width, before.Width);
  EXPECT_EQ(after.Height, before.Height);
  EXPECT_EQ(after.Colour, before.Colour);
  EXPECT_EQ(after.Cursor, before.Cursor);
  int32_t offset[2] = {1, 1};
  ASSERT_EQ(Kobu_WorkspaceGetOffset(canvas, offset), 0);
  EXPECT_EQ(offset[0], 0);
  EXPECT_EQ(offset[1], 0);

  PressKey(canvas, 'D', KOBU_CTRL | KOBU_ALT);  // off again: a quiet frame leaves the picture
  ASSERT_EQ(Kobu_Update(), 0);
  ExpectFrameAndView(canvas, kRed);
}

}  // namespace
}  // namespace kobu
