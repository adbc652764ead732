// The control table as a host sees it: ids, limits, result codes, frame strips and hot areas
// drawn over the frame picture, and kills that erase at once.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "controls/ControlScene.h"

namespace kobu {
namespace {

using ControlTableTest = ControlScene;

// A handler that does nothing, so that hot areas here can carry a non-null handler while the tests
// look only at ids, result codes and pixels.
void KOBU_CALL IgnoreArea(KobuCanvas, int32_t, int32_t, const int32_t*, int32_t) {}

// Id 3 is still in use when 2 is killed, so the next create fills the gap with 2 and the one after
// it must go past 3 to 4.
TEST_F(ControlTableTest, IdsAreHandedOutLowestFreeFirst) {
  const TControlInfo area = HotAreaInfo(1, 1, 5, 5, IgnoreArea);
  EXPECT_EQ(Kobu_ControlCreate(canvas_, &area), 1);
  EXPECT_EQ(Kobu_ControlCreate(canvas_, &area), 2);
  EXPECT_EQ(Kobu_ControlCreate(canvas_, &area), 3);
  EXPECT_EQ(Kobu_ControlKill(canvas_, 2), 0);
  EXPECT_EQ(Kobu_ControlCreate(canvas_, &area), 2);
  EXPECT_EQ(Kobu_ControlCreate(canvas_, &area), 4);
}

// The create returns only the button's own id, 1. The two rows it takes besides are seen through
// the next create, which gets 4 instead of 2.
TEST_F(ControlTableTest, AButtonTakesTwoMoreRowsForItsStripAndHotArea) {
  const TControlInfo button = ButtonInfo(10, 10, "BUTTON5", 2, nullptr);
  EXPECT_EQ(Kobu_ControlCreate(canvas_, &button), 1);
  // Its sub-controls are ordinary rows 2 (the strip) and 3 (the hot area).
  EXPECT_EQ(Kobu_ControlSetState(canvas_, 2, csFrame, 1), 0);
  // A hot area refuses csFrame while a strip accepts it, so this pair of calls tells which part
  // sits in which row.
  EXPECT_EQ(Kobu_ControlSetState(canvas_, 3, csFrame, 1), errRequestNotAllowed);
  const TControlInfo area = HotAreaInfo(1, 1, 5, 5, IgnoreArea);
  EXPECT_EQ(Kobu_ControlCreate(canvas_, &area), 4);
}

// Unlike the reuse of id 2 after a kill in the first test, a freed row no longer helps here,
// because the highest id has been reached.
TEST_F(ControlTableTest, OnceId128WasHandedOutNoCreateSucceeds) {
  const TControlInfo area = HotAreaInfo(1, 1, 5, 5, IgnoreArea);
  for (int32_t id = 1; id <= 128; ++id) ASSERT_EQ(Kobu_ControlCreate(canvas_, &area), id);
  EXPECT_EQ(Kobu_ControlCreate(canvas_, &area), errBadControl);
  ASSERT_EQ(Kobu_ControlKill(canvas_, 5), 0);
  ASSERT_EQ(Kobu_ControlKill(canvas_, 128), 0);
  // Rows 5 and 128 are both free by now, so the refusal comes from 128 having been handed out and
  // not from a full table.
  EXPECT_EQ(Kobu_ControlCreate(canvas_, &area), errBadControl);
}

// One create that must fail and how. Info keeps the pointers it was given; the cases use string
// literals, so copies of a case stay valid.
struct CreateFailure {
  const char* Name;
  TControlInfo Info;
  int32_t Code;
  const char* Message;  // the message box shown first, or null
};

// Shared by the two tests that follow. Cases with errBadControl are refused before a row is taken,
// and the second test skips them by that code. Ids in the messages are in upper case whatever the
// record holds: "nope" is reported as 'NOPE'.
std::vector<CreateFailure> CreateFailures() {
  TControlInfo badKindLow = HotAreaInfo(1, 1, 5, 5, IgnoreArea);
  badKindLow.Kind = 0;
  TControlInfo badKindHigh = badKindLow;
  badKindHigh.Kind = 5;
  TControlInfo stripWithoutWidth = StripInfo(1, 1, 0, 8, "STRIP");
  return {
      {"kind 0", badKindLow, errBadControl, nullptr},
      {"kind 5", badKindHigh, errBadControl, nullptr},
      {"button without image id", ButtonInfo(1, 1, nullptr, 2, nullptr), errNoImageId, nullptr},
      {"button with empty image id", ButtonInfo(1, 1, "", 2, nullptr), errNoImageId, nullptr},
      {"strip without image id", StripInfo(1, 1, 30, 8, nullptr), errNoImageId, nullptr},
      {"strip with empty image id", StripInfo(1, 1, 30, 8, ""), errNoImageId, nullptr},
      {"strip of an unknown id", StripInfo(1, 1, 30, 8, "nope"), errFailed,
       "ZUZIDIDAD: ID='NOPE' doesn't exist"},
      {"hot area of an unknown id", HotAreaInfo(1, 1, 5, 5, IgnoreArea, "Missing"), errFailed,
       "ZUZIDIDAD: ID='MISSING' doesn't exist"},
      {"label naming an unknown id",
       [] {
         // LabelInfo leaves ImageId null, so it is set by hand: an id named by a label is looked
         // up too, and an unknown one fails the create although the text is valid.
         TControlInfo label = LabelInfo(1, 1, "x", 0);
         label.ImageId = "gone";
         return label;
       }(),
       errFailed, "ZUZIDIDAD: ID='GONE' doesn't exist"},
      {"strip of width 0", stripWithoutWidth, errFailed, nullptr},
      {"label with a handle that names no font", LabelInfo(1, 1, "x", 0, 0x7FFF1234u), errFailed, nullptr},
      {"strip whose first frame lies beyond any picture", StripInfo(1, 1, 30, 8, "STRIP", INT32_MAX),
       errFailed, nullptr},
  };
}

// Each case needs row 1 to be free again after the one before it, so a row left taken would show
// in the kill at the end of the pass.
TEST_F(ControlTableTest, FailedCreatesReportTheirCodeAndFreeTheRow) {
  for (const CreateFailure& failure : CreateFailures()) {
    SCOPED_TRACE(failure.Name);
    EXPECT_EQ(Kobu_ControlCreate(canvas_, &failure.Info), failure.Code);
    // Taken on every pass, also when no box is expected, so that a box from one case is not
    // counted against the next.
    const std::vector<std::string> boxes = TakeMessageBoxes();
    if (failure.Message != nullptr) {
      EXPECT_EQ(boxes, std::vector<std::string>{failure.Message});
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    // The row taken for the failed control is free again.
    EXPECT_EQ(Kobu_ControlKill(canvas_, 1), errBadControl);
  }
  // A null record answers errFailed, not the errBadControl of a bad kind, and takes nothing
  // lasting: the valid create after it still gets id 1.
  EXPECT_EQ(Kobu_ControlCreate(canvas_, nullptr), errFailed);
  const TControlInfo area = HotAreaInfo(1, 1, 5, 5, IgnoreArea);
  EXPECT_EQ(Kobu_ControlCreate(canvas_, &area), 1);
}

// A create that fails after taking its row gives the row back but not the id: the highest id
// ever handed out stays raised, so once a failed create took id 128 no create succeeds.
TEST_F(ControlTableTest, AFailedCreateInRow128StillEndsTheCreates) {
  const TControlInfo area = HotAreaInfo(1, 1, 5, 5, IgnoreArea);
  for (const CreateFailure& failure : CreateFailures()) {
    if (failure.Code == errBadControl) continue;  // refused before a row is taken
    SCOPED_TRACE(failure.Name);
    // A fresh canvas for each case, since the highest id handed out on a canvas does not fall
    // again and one failure in row 128 ends its creates.
    KillAllCanvases();
    SetUp();
    for (int32_t id = 1; id <= 127; ++id) ASSERT_EQ(Kobu_ControlCreate(canvas_, &area), id);
    // With 127 as the highest id, a killed row can still be refilled. This shows that the creates
    // had not ended before the failing one, and it leaves 128 as the only free row for that one.
    ASSERT_EQ(Kobu_ControlKill(canvas_, 5), 0);
    ASSERT_EQ(Kobu_ControlCreate(canvas_, &area), 5);  // below the highest id: taken again
    EXPECT_EQ(Kobu_ControlCreate(canvas_, &failure.Info), failure.Code);
    TakeMessageBoxes();
    EXPECT_EQ(Kobu_ControlKill(canvas_, 128), errBadControl);  // the row is free
    // Same record that worked for rows 1 to 127, and row 128 is free, yet it is refused: the
    // failed create alone used up the last id.
    EXPECT_EQ(Kobu_ControlCreate(canvas_, &area), errBadControl);
  }
}

TEST_F(ControlTableTest, SetStateAndKillAnswerForRowsAndRequests) {
  const TControlInfo strip = StripInfo(10, 10, 30, 8, "STRIP");
  const TControlInfo area = HotAreaInfo(10, 30, 5, 5, IgnoreArea);
  const TControlInfo label = LabelInfo(10, 50, "x", 0);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &strip), 1);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &area), 2);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &label), 3);
  struct Case {
    int32_t Id, Request;
    intptr_t Value;
    int32_t Code;
  };
  // For csText the value carries a pointer to the text, passed as an integer.
  const intptr_t text = reinterpret_cast<intptr_t>("y");
  // Ids 4, 0, -1 and 129 name no control, and rows of the wrong kind get the same code as these.
  // Requests 3 and 0 are unknown and answer errBadRequest even for a live control. The last two
  // cases are the valid pairs: a frame for the strip, a text for the label.
  const Case cases[] = {
      {4, csFrame, 0, errRequestNotAllowed},
      {0, csFrame, 0, errRequestNotAllowed},
      {-1, csText, text, errRequestNotAllowed},
      {129, csFrame, 0, errRequestNotAllowed},
      {2, csFrame, 0, errRequestNotAllowed},
      {3, csFrame, 0, errRequestNotAllowed},
      {1, csText, text, errRequestNotAllowed},
      {2, csText, text, errRequestNotAllowed},
      {1, 3, 0, errBadRequest},
      {2, 0, 0, errBadRequest},
      {1, csFrame, 2, 0},
      {3, csText, text, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.Id << " request " << c.Request);
    EXPECT_EQ(Kobu_ControlSetState(canvas_, c.Id, c.Request, c.Value), c.Code);
  }
  // For ids without a control a kill answers errBadControl, where setting a state answers
  // errRequestNotAllowed.
  for (int32_t id : {0, 4, 129, -5}) EXPECT_EQ(Kobu_ControlKill(canvas_, id), errBadControl) << id;
  EXPECT_EQ(Kobu_ControlKill(canvas_, 2), 0);
  EXPECT_EQ(Kobu_ControlKill(canvas_, 2), errBadControl);
}

TEST_F(ControlTableTest, AStripShowsOneFrameOfItsRange) {
  const uint32_t red = Rgb(250, 0, 0), green = Rgb(0, 250, 0), blue = Rgb(0, 0, 250);
  const TControlInfo strip = StripInfo(10, 10, 30, 8, "STRIP");
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &strip), 1);
  Frame();
  EXPECT_TRUE(ShowsStripFrame(10, 10, 40, 18, red));
  // The strip covers x from 10 to 39, as right edges are exclusive. The ten columns beside it must
  // stay frame picture, though the strip's picture is 100 pixels wide.
  EXPECT_TRUE(ShowsFrame(40, 10, 50, 18));

  // 100 pixels of 30 make three frames: 3 and -1 are ignored, still with result 0.
  struct Step {
    intptr_t Value;
    uint32_t Shown;
  };
  // The order matters: -1 is sent while blue is shown, so a fall back to the first frame would
  // turn the strip red and be noticed.
  for (const Step& step : {Step{2, blue}, Step{3, blue}, Step{-1, blue}, Step{1, green}, Step{0, red}}) {
    SCOPED_TRACE(step.Value);
    EXPECT_EQ(Kobu_ControlSetState(canvas_, 1, csFrame, step.Value), 0);
    Frame();
    EXPECT_TRUE(ShowsStripFrame(10, 10, 40, 18, step.Shown));
  }
}

TEST_F(ControlTableTest, AStripStartsOnTheFrameOfItsRecord) {
  const TControlInfo strip = StripInfo(50, 60, 30, 8, "STRIP", 1);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &strip), 1);
  Frame();
  EXPECT_TRUE(ShowsStripFrame(50, 60, 80, 68, Rgb(0, 250, 0)));
}

TEST_F(ControlTableTest, HotAreasAreDrawnOnlyWithAPicture) {
  const TControlInfo withPicture = HotAreaInfo(10, 10, 20, 10, IgnoreArea, "HOTPIC");
  const TControlInfo withoutPicture = HotAreaInfo(10, 30, 20, 10, IgnoreArea);
  // The id is written in lower case while the archive holds HOTPIC, so this case also covers
  // lookup without regard to case. The missing handler does not keep the picture from being drawn.
  const TControlInfo withoutHandler = HotAreaInfo(10, 50, 20, 10, nullptr, "hotpic");
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &withPicture), 1);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &withoutPicture), 2);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &withoutHandler), 3);
  Frame();
  EXPECT_TRUE(ShowsStripFrame(10, 10, 30, 20, Rgb(10, 20, 30)));
  EXPECT_TRUE(ShowsFrame(10, 30, 30, 40));
  EXPECT_TRUE(ShowsStripFrame(10, 50, 30, 60, Rgb(10, 20, 30)));
}

TEST_F(ControlTableTest, KillsEraseAtOnce) {
  const TControlInfo strip = StripInfo(10, 10, 30, 8, "STRIP");
  const TControlInfo area = HotAreaInfo(10, 30, 20, 10, IgnoreArea, "HOTPIC");
  const TControlInfo bare = HotAreaInfo(10, 50, 20, 10, IgnoreArea);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &strip), 1);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &area), 2);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &bare), 3);
  Frame();
  // Asserted before the kills, since the later checks for bare frame picture prove an erase only
  // if something had been drawn.
  ASSERT_TRUE(ShowsStripFrame(10, 10, 40, 18, Rgb(250, 0, 0)));

  // The kill restores the frame picture on the screen picture and marks the window; the
  // window's own repaint shows it, with no frame asked for by the host.
  EXPECT_EQ(Kobu_ControlKill(canvas_, 1), 0);
  EXPECT_EQ(Kobu_ControlKill(canvas_, 2), 0);
  EXPECT_EQ(Kobu_ControlKill(canvas_, 3), 0);
  KobuPlatform_ProcessMessages();
  EXPECT_TRUE(ShowsFrame(0, 0, 100, 100));
  // A further frame must not bring the killed controls back.
  Frame();
  EXPECT_TRUE(ShowsFrame(0, 0, 100, 100));
}

// A hot area without picture has nothing to erase: killing it leaves what lies under it on
// the screen, a strip on the frame picture or the view's workspace (8 x 8 of BACK at the
// view's corner).
TEST_F(ControlTableTest, KillingAHotAreaWithoutPictureLeavesWhatLiesUnderIt) {
  const uint32_t red = Rgb(250, 0, 0), background = Rgb(0, 90, 0);
  const TControlInfo strip = StripInfo(10, 10, 30, 8, "STRIP");
  // Spans (5, 5) to (45, 25), so it encloses the whole strip with a margin; erasing that rectangle
  // would wipe the strip out.
  const TControlInfo overStrip = HotAreaInfo(5, 5, 40, 20, IgnoreArea);
  // Spans x from 95 to 104 across the view's left edge at 100, five columns on the frame picture
  // and five in the view.
  const TControlInfo overView = HotAreaInfo(95, 0, 10, 6, IgnoreArea);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &strip), 1);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &overStrip), 2);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &overView), 3);
  Frame();
  ASSERT_TRUE(ShowsStripFrame(10, 10, 40, 18, red));
  ASSERT_EQ(At(102, 2), background);
  EXPECT_EQ(Kobu_ControlKill(canvas_, 2), 0);
  EXPECT_EQ(Kobu_ControlKill(canvas_, 3), 0);
  // The repaint comes first, because a frame drawn before it could cover up damage done by the
  // kill itself.
  for (const char* when : {"after the window's repaint", "after the next frame"}) {
    SCOPED_TRACE(when);
    if (std::string(when) == "after the next frame") {
      Frame();
    } else {
      KobuPlatform_ProcessMessages();
    }
    EXPECT_TRUE(ShowsStripFrame(10, 10, 40, 18, red));
    EXPECT_TRUE(ShowsFrame(5, 5, 45, 10));
    EXPECT_TRUE(ShowsFrame(95, 0, 100, 6));
    const WindowPixels window = ReadWindow(canvas_);
    // Only the area's part inside the view, columns 100 to 104; these lie within the 8 x 8 pixels
    // of BACK.
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 100; x < 105; ++x) ASSERT_EQ(window.At(x, y), background) << x << ", " << y;
  }
}

TEST_F(ControlTableTest, AFullRedrawDrawsEveryControlAgain) {
  const TControlInfo strip = StripInfo(10, 10, 30, 8, "STRIP", 2);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &strip), 1);
  Frame();
  TCanvasProperties properties{};
  properties.Flags = cpFramePicture;
  properties.FrameImageId = "FRAME2";
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &properties), 0);
  Frame();
  // Starts at x = 40 to keep clear of the strip, which ends at column 39.
  EXPECT_TRUE(ShowsFrame(40, 0, 100, 100, kOtherFrameBlue));
  const WindowPixels window = ReadWindow(canvas_);
  // The strip was not touched since its create, so blue here means it was drawn again over the new
  // picture and kept its frame 2.
  EXPECT_EQ(window.At(20, 12), Rgb(0, 0, 250));
  EXPECT_EQ(window.At(10, 17), FrameColour(10, 17, kOtherFrameBlue));  // its key pixel
}

TEST_F(ControlTableTest, WithoutAFramePictureLabelsAndKillsOfPicturesFail) {
  TCanvasProperties record =
      CanvasRecord(ControlArchive().BasePath(), nullptr, "BACK", kWindowWidth, kWindowHeight, 100, 0, 60, 100);
  record.Flags &= ~uint32_t{cpFramePicture};
  const KobuCanvas bare = CreateCanvasOrFail(record);
  ASSERT_EQ(Kobu_CanvasSwitch(bare), 0);
  const TControlInfo label = LabelInfo(10, 50, "x", 0);
  // The failed label gives its row back, which is why the strip created next gets id 1.
  EXPECT_EQ(Kobu_ControlCreate(bare, &label), errFailed);
  const TControlInfo strip = StripInfo(10, 10, 30, 8, "STRIP");
  const TControlInfo area = HotAreaInfo(10, 30, 5, 5, IgnoreArea);
  ASSERT_EQ(Kobu_ControlCreate(bare, &strip), 1);
  ASSERT_EQ(Kobu_ControlCreate(bare, &area), 2);
  ASSERT_EQ(Kobu_Update(), 0);
  // Drawn over the window colour, which shows through its transparent pixel.
  const WindowPixels window = ReadWindow(bare);
  EXPECT_EQ(window.At(20, 12), Rgb(250, 0, 0));
  EXPECT_EQ(window.At(10, 17), Rgb(240, 240, 240));
  // Erasing a drawn control means restoring the frame picture under it. There is none here, so the
  // kill fails and the control keeps its row.
  EXPECT_EQ(Kobu_ControlKill(bare, 1), errFailed);
  EXPECT_EQ(Kobu_ControlSetState(bare, 1, csFrame, 1), 0);  // still there
  EXPECT_EQ(Kobu_ControlKill(bare, 2), 0);                  // nothing to erase
}

}  // namespace
}  // namespace kobu
