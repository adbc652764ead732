// Applying properties records: the order of the steps, what a failing step leaves, cursors,
// callbacks, keys, polygon regions and the window shape.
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
        .Add("BACK", kViewWidth, kViewHeight, pattern);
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TCanvasProperties record = Record();
    c.Spoil(record);
    EXPECT_EQ(Kobu_CanvasCreate(&record), KobuCanvas{errCreateFailed});
    TakeMessageBoxes();
  }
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

}  // namespace
}  // namespace kobu
