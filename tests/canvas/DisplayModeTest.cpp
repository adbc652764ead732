// A canvas that asks for full screen puts the display in a mode of its own size while it is
// shown, when the display takes that size, and gives the stored mode back when it goes.
#include "CanvasTest.h"

namespace kobu {
namespace {

class DisplayModeTest : public CanvasTest {
 protected:
  void SetUp() override {
    CanvasTest::SetUp();
    TestArchive archive(UniqueArchiveName("mode"));
    archive.AddSolid("FRAME", 64, 48, kRed).AddSolid("BACK", 8, 8, kBlue);
    base_ = archive.Write();
  }
  void TearDown() override {
    CanvasTest::TearDown();
    KobuHeadless_SetDisplayModes(nullptr, -1);
  }

  KobuCanvas FullScreenCanvas(uint8_t fullScreen = 1) {
    TCanvasProperties record = CanvasRecord(base_, "FRAME", "BACK", 64, 48, 0, 0, 8, 8);
    record.Flags |= cpFullScreen;
    record.FullScreen = fullScreen;
    return CreateCanvasOrFail(record);
  }
  static void AcceptOnly(int32_t width, int32_t height) {
    const int32_t sizes[] = {width, height};
    ASSERT_EQ(KobuHeadless_SetDisplayModes(sizes, 1), 0);
  }

  std::string base_;
};

const std::pair<int32_t, int32_t> kStoredMode{0, 0};
const std::pair<int32_t, int32_t> kOwnMode{64, 48};

TEST_F(DisplayModeTest, ASizeTheDisplayRefusesLeavesTheMode) {
  AcceptOnly(800, 600);
  const KobuCanvas canvas = FullScreenCanvas();
  ASSERT_EQ(Kobu_CanvasSetState(canvas, csShow), 0);
  EXPECT_EQ(DisplayMode(), kStoredMode);
  ASSERT_EQ(Kobu_CanvasSetState(canvas, csHide), 0);
  EXPECT_EQ(DisplayMode(), kStoredMode);
  KobuPlatform_ProcessMessages();
  EXPECT_TRUE(TakeMessageBoxes().empty()) << "a refused size is no message to the user";
  // The request still stands: once the display takes the size, the next show switches.
  AcceptOnly(64, 48);
  ASSERT_EQ(Kobu_CanvasSetState(canvas, csShow), 0);
  EXPECT_EQ(DisplayMode(), kOwnMode);
}

// A refused size leaves the request standing: hiding that canvas asks for the stored mode
// even though it never changed the mode, also while another canvas's own mode is in force.
TEST_F(DisplayModeTest, HidingACanvasWhoseSizeWasRefusedAsksForTheStoredMode) {
  AcceptOnly(64, 48);
  const KobuCanvas fits = FullScreenCanvas();
  TCanvasProperties larger = CanvasRecord(base_, "FRAME", "BACK", 64, 48, 0, 0, 8, 8);
  larger.Flags |= cpFullScreen;
  larger.FullScreen = 1;
  larger.Width = 80;
  const KobuCanvas refused = CreateCanvasOrFail(larger);
  ASSERT_EQ(Kobu_CanvasSetState(fits, csShow), 0);
  ASSERT_EQ(DisplayMode(), kOwnMode);
  ASSERT_EQ(Kobu_CanvasSetState(refused, csShow), 0);
  EXPECT_EQ(DisplayMode(), kOwnMode) << "the refused size changed the mode";
  ASSERT_EQ(Kobu_CanvasSetState(refused, csHide), 0);
  EXPECT_EQ(DisplayMode(), kStoredMode) << "hiding did not ask for the stored mode";
}

TEST_F(DisplayModeTest, AShownFullScreenCanvasHasItsModeUntilHidden) {
  const KobuCanvas canvas = FullScreenCanvas();
  EXPECT_EQ(DisplayMode(), kStoredMode) << "creating does not show";
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(Kobu_CanvasSetState(canvas, csShow), 0);
    EXPECT_EQ(DisplayMode(), kOwnMode);
    ASSERT_EQ(Kobu_CanvasSetState(canvas, csHide), 0);
    EXPECT_EQ(DisplayMode(), kStoredMode);
  }
}

TEST_F(DisplayModeTest, AWindowedCanvasLeavesTheMode) {
  const KobuCanvas canvas = FullScreenCanvas(/*fullScreen*/ 0);
  ASSERT_EQ(Kobu_CanvasSetState(canvas, csShow), 0);
  EXPECT_EQ(DisplayMode(), kStoredMode);
}

TEST_F(DisplayModeTest, KillingAShownCanvasGivesTheStoredModeBack) {
  const KobuCanvas canvas = FullScreenCanvas();
  ASSERT_EQ(Kobu_CanvasSwitch(canvas), 0);
  ASSERT_EQ(Kobu_CanvasSetState(canvas, csShow), 0);
  ASSERT_EQ(DisplayMode(), kOwnMode);
  ASSERT_EQ(Kobu_CanvasKill(canvas), 0);
  EXPECT_EQ(DisplayMode(), kStoredMode);
}

// The host withdrawing its request while the canvas is shown in its own mode does not strand
// the display in that mode.
TEST_F(DisplayModeTest, WithdrawnRequestWhileShownStillRestores) {
  TCanvasProperties windowed{};
  windowed.Flags = cpFullScreen;
  windowed.FullScreen = 0;
  for (bool kill : {false, true}) {
    SCOPED_TRACE(kill ? "kill" : "hide");
    const KobuCanvas canvas = FullScreenCanvas();
    ASSERT_EQ(Kobu_CanvasSetState(canvas, csShow), 0);
    ASSERT_EQ(DisplayMode(), kOwnMode);
    ASSERT_EQ(Kobu_CanvasSetProperties(canvas, &windowed), 0);
    if (kill) {
      ASSERT_EQ(Kobu_CanvasKill(canvas), 0);
    } else {
      ASSERT_EQ(Kobu_CanvasSetState(canvas, csHide), 0);
    }
    EXPECT_EQ(DisplayMode(), kStoredMode);
    if (!kill) {
      // Withdrawn for good: the next show stays windowed.
      ASSERT_EQ(Kobu_CanvasSetState(canvas, csShow), 0);
      EXPECT_EQ(DisplayMode(), kStoredMode);
    }
  }
}

TEST_F(DisplayModeTest, SwitchingShowsAndHidesWithTheMode) {
  const KobuCanvas first = FullScreenCanvas(/*fullScreen*/ 0);
  const KobuCanvas second = FullScreenCanvas();
  ASSERT_EQ(Kobu_CanvasSwitch(first), 0);
  ASSERT_EQ(Kobu_CanvasSetState(first, csShow), 0);
  ASSERT_EQ(Kobu_CanvasSwitch(second), 0);  // takes the shown canvas's visibility
  EXPECT_EQ(DisplayMode(), kOwnMode);
  ASSERT_EQ(Kobu_Initialize(), 0);
  ASSERT_EQ(Kobu_CanvasSwitch(second), 0);  // no current canvas: hidden
  EXPECT_EQ(DisplayMode(), kStoredMode);
}

}  // namespace
}  // namespace kobu
