// Animated buttons driven as a user drives them: pointer messages posted to the window and
// frames, with the strip frame on screen and the OnClick calls checked frame by frame.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "controls/ControlScene.h"

namespace kobu {
namespace {

struct Click {
  KobuCanvas Canvas;
  int32_t Button;
  int32_t UserData;
};
std::vector<Click> gClicks;

void KOBU_CALL RecordClick(KobuCanvas canvas, int32_t button, int32_t userData) {
  gClicks.push_back({canvas, button, userData});
}

constexpr int32_t kLeft = 20, kTop = 40;  // the button's rectangle: (20, 40, 30, 48)
constexpr int32_t kOverX = 25, kOverY = 44;
constexpr int32_t kOffX = 60, kOffY = 90;

enum class Act { Rest, MoveOver, MoveOff, Press, Release, Click };

struct Step {
  Act Action;
  int32_t Frame;  // the strip frame shown after the frame that follows the action
  size_t Clicks;  // OnClick calls so far
};

class ButtonTest : public ControlScene {
 protected:
  void SetUp() override {
    ControlScene::SetUp();
    gClicks.clear();
  }
  void Do(Act action) {
    switch (action) {
      case Act::Rest:
        break;
      case Act::MoveOver:
        KobuHeadless_PostMouseMove(canvas_, kOverX, kOverY, 0);
        break;
      case Act::MoveOff:
        KobuHeadless_PostMouseMove(canvas_, kOffX, kOffY, 0);
        break;
      case Act::Press:
        KobuHeadless_PostMouseDown(canvas_, KOBU_BUTTON_LEFT, KOBU_LEFT, kOverX, kOverY);
        break;
      case Act::Release:
        KobuHeadless_PostMouseUp(canvas_, KOBU_BUTTON_LEFT, 0, kOverX, kOverY);
        break;
      case Act::Click:  // pressed and released before the next frame
        KobuHeadless_PostMouseDown(canvas_, KOBU_BUTTON_LEFT, KOBU_LEFT, kOverX, kOverY);
        KobuHeadless_PostMouseUp(canvas_, KOBU_BUTTON_LEFT, 0, kOverX, kOverY);
        break;
    }
    Frame();
  }
  void Run(const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "step " << i);
      Do(steps[i].Action);
      EXPECT_TRUE(ShowsStripFrame(kLeft, kTop, kLeft + 10, kTop + 8, ButtonColours()[steps[i].Frame]));
      EXPECT_EQ(gClicks.size(), steps[i].Clicks);
    }
  }
};

// Two hover frames, then press frames; the strip of BUTTONn has n frames.
struct ButtonCase {
  const char* ImageId;
  std::vector<Step> Steps;
};

const Step kHoverIn[] = {{Act::Rest, 0, 0}, {Act::MoveOver, 1, 0}, {Act::Rest, 1, 0}, {Act::Rest, 1, 0}};

std::vector<Step> WithHoverIn(std::vector<Step> rest) {
  std::vector<Step> steps(std::begin(kHoverIn), std::end(kHoverIn));
  steps.insert(steps.end(), rest.begin(), rest.end());
  return steps;
}

TEST_F(ButtonTest, OnePressAndReleaseClicksOnceWhateverThePressFrames) {
  const ButtonCase cases[] = {
      {"BUTTON3",  // one press frame
       WithHoverIn({{Act::Press, 2, 0},
                    {Act::Rest, 2, 0},
                    {Act::Release, 1, 1},
                    {Act::Rest, 1, 1},
                    {Act::Rest, 1, 1},
                    {Act::MoveOff, 0, 1},
                    {Act::Rest, 0, 1}})},
      {"BUTTON5",  // three press frames: the strip steps back through all of them, one click
       WithHoverIn({{Act::Press, 2, 0},
                    {Act::Rest, 3, 0},
                    {Act::Rest, 4, 0},
                    {Act::Rest, 4, 0},
                    {Act::Release, 3, 1},
                    {Act::Rest, 2, 1},
                    {Act::Rest, 1, 1},
                    {Act::Rest, 1, 1},
                    {Act::MoveOff, 0, 1},
                    {Act::Rest, 0, 1}})},
      {"BUTTON6",  // released before the last press frame; then a second press and release
       WithHoverIn({{Act::Press, 2, 0},
                    {Act::Rest, 3, 0},
                    {Act::Release, 2, 1},
                    {Act::Rest, 1, 1},
                    {Act::Press, 2, 1},
                    {Act::Rest, 3, 1},
                    {Act::Rest, 4, 1},
                    {Act::Rest, 5, 1},
                    {Act::Release, 4, 2},
                    {Act::Rest, 3, 2},
                    {Act::Rest, 2, 2},
                    {Act::Rest, 1, 2},
                    {Act::Rest, 1, 2}})},
      {"BUTTON3",  // quick clicks, each pressed and released between two frames
       WithHoverIn({{Act::Click, 2, 0},
                    {Act::Rest, 1, 1},
                    {Act::Rest, 1, 1},
                    {Act::Click, 2, 1},
                    {Act::Rest, 1, 2},
                    {Act::Rest, 1, 2}})},
  };
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.ImageId);
    gClicks.clear();
    const TControlInfo button = ButtonInfo(kLeft, kTop, c.ImageId, 2, RecordClick, 77);
    ASSERT_EQ(Kobu_ControlCreate(canvas_, &button), 1);
    Run(c.Steps);
    for (const Click& click : gClicks) {
      EXPECT_EQ(click.Canvas, canvas_);
      EXPECT_EQ(click.Button, 1);
      EXPECT_EQ(click.UserData, 77);
    }
    ASSERT_EQ(Kobu_ControlKill(canvas_, 1), 0);
    Do(Act::MoveOff);
    Frame();
  }
}

// A button's record has no frame of its own: whatever the host leaves there, the strip starts
// on its first frame and animates as any other.
TEST_F(ButtonTest, TheFrameOfAButtonsRecordIsNotUsed) {
  for (int32_t frame : {0, -1, 3, 0x10000000, INT32_MAX, INT32_MIN}) {
    SCOPED_TRACE(frame);
    gClicks.clear();
    TControlInfo button = ButtonInfo(kLeft, kTop, "BUTTON3", 2, RecordClick);
    button.Frame = frame;
    ASSERT_EQ(Kobu_ControlCreate(canvas_, &button), 1);
    Run(WithHoverIn({{Act::Press, 2, 0}, {Act::Release, 1, 1}, {Act::MoveOff, 0, 1}, {Act::Rest, 0, 1}}));
    ASSERT_EQ(Kobu_ControlKill(canvas_, 1), 0);
    Frame();
  }
}

TEST_F(ButtonTest, APressTakenOffTheButtonIsNoClick) {
  const TControlInfo button = ButtonInfo(kLeft, kTop, "BUTTON5", 2, RecordClick);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &button), 1);
  Run(WithHoverIn({{Act::Press, 2, 0},
                   {Act::Rest, 3, 0},
                   {Act::Rest, 4, 0},
                   {Act::MoveOff, 3, 0},
                   {Act::Release, 2, 0},
                   // Back over it while the strip still stands on a press frame: it steps back
                   // as after a release, but the press ended off the button.
                   {Act::MoveOver, 1, 0},
                   {Act::Rest, 1, 0}}));
}

// A click made elsewhere and the move onto the button, all between two frames: the button was
// never pressed, so it shows its hover frame and is not clicked.
TEST_F(ButtonTest, AClickElsewhereBeforeThePointerComesOverIsNoClick) {
  struct Case {
    const char* Name;
    int32_t X, Y;  // where the click is made
  };
  const Case cases[] = {
      {"on the bare frame", kOffX, kOffY},
      {"in the view", 130, 50},
      {"on another button", 60, kTop + 4},
  };
  // One hover frame: a strip on a press frame steps back over the hover frame with a click.
  const TControlInfo button = ButtonInfo(kLeft, kTop, "BUTTON3", 1, RecordClick);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &button), 1);
  const TControlInfo other = ButtonInfo(55, kTop, "BUTTON3", 1, nullptr);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &other), 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    gClicks.clear();
    KobuHeadless_PostMouseMove(canvas_, c.X, c.Y, 0);
    Frame();
    Frame();
    KobuHeadless_PostMouseDown(canvas_, KOBU_BUTTON_LEFT, KOBU_LEFT, c.X, c.Y);
    KobuHeadless_PostMouseUp(canvas_, KOBU_BUTTON_LEFT, 0, c.X, c.Y);
    KobuHeadless_PostMouseMove(canvas_, kOverX, kOverY, 0);
    for (int32_t frame = 0; frame < 4; ++frame) {
      SCOPED_TRACE(testing::Message() << "frame " << frame);
      Frame();
      EXPECT_TRUE(ShowsStripFrame(kLeft, kTop, kLeft + 10, kTop + 8, ButtonColours()[0]));
    }
    EXPECT_TRUE(gClicks.empty());
    Do(Act::MoveOff);
    Frame();
    Frame();
  }
}

TEST_F(ButtonTest, ButtonsWithoutOnClickAnimateAlike) {
  const TControlInfo button = ButtonInfo(kLeft, kTop, "BUTTON3", 2, nullptr);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &button), 1);
  Run(WithHoverIn({{Act::Press, 2, 0}, {Act::Release, 1, 0}, {Act::Rest, 1, 0}, {Act::MoveOff, 0, 0}}));
}

TEST_F(ButtonTest, AKilledButtonLeavesNothingBehind) {
  const TControlInfo button = ButtonInfo(kLeft, kTop, "BUTTON5", 2, RecordClick);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &button), 1);
  Run(WithHoverIn({{Act::Press, 2, 0}, {Act::Rest, 3, 0}}));
  ASSERT_EQ(Kobu_ControlKill(canvas_, 1), 0);
  KobuPlatform_ProcessMessages();
  EXPECT_TRUE(ShowsFrame(0, 0, 100, 100));
  for (Act act :
       {Act::Release, Act::Rest, Act::MoveOff, Act::MoveOver, Act::Press, Act::Rest, Act::Release}) {
    Do(act);
    EXPECT_TRUE(ShowsFrame(0, 0, 100, 100));
  }
  EXPECT_TRUE(gClicks.empty());
  // Its strip and hot area went with it: the three rows are free.
  for (int32_t id : {1, 2, 3}) EXPECT_EQ(Kobu_ControlKill(canvas_, id), errBadControl) << id;
}

TEST_F(ButtonTest, KillingAPartLeavesTheButtonHarmless) {
  const TControlInfo button = ButtonInfo(kLeft, kTop, "BUTTON5", 2, RecordClick);
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &button), 1);
  Run(WithHoverIn({}));
  // The host kills the strip and puts a control of its own in the strip's row.
  ASSERT_EQ(Kobu_ControlKill(canvas_, 2), 0);
  const TControlInfo strip = StripInfo(50, 10, 30, 8, "STRIP");
  ASSERT_EQ(Kobu_ControlCreate(canvas_, &strip), 2);
  for (Act act : {Act::Press, Act::Rest, Act::Release, Act::Rest, Act::MoveOff, Act::Rest}) {
    Do(act);
    EXPECT_TRUE(ShowsFrame(kLeft, kTop, kLeft + 10, kTop + 8));
    EXPECT_TRUE(ShowsStripFrame(50, 10, 80, 18, Rgb(250, 0, 0)));  // never stepped by the button
  }
  EXPECT_TRUE(gClicks.empty());
  ASSERT_EQ(Kobu_ControlKill(canvas_, 1), 0);
  EXPECT_EQ(Kobu_ControlKill(canvas_, 3), errBadControl);  // its own hot area went with it
  EXPECT_EQ(Kobu_ControlKill(canvas_, 2), 0);              // the host's strip stays
}

TEST_F(ButtonTest, AButtonWithoutRoomForItsPartsKeepsTheirCodes) {
  const TControlInfo area = HotAreaInfo(1, 1, 2, 2, nullptr);
  for (int32_t id = 1; id <= 126; ++id) ASSERT_EQ(Kobu_ControlCreate(canvas_, &area), id);
  // 127 for the button, 128 for its strip, and no row for its hot area.
  const TControlInfo button = ButtonInfo(kLeft, kTop, "BUTTON5", 2, RecordClick);
  EXPECT_EQ(Kobu_ControlCreate(canvas_, &button), 127);
  for (Act act : {Act::Rest, Act::MoveOver, Act::Press, Act::Rest, Act::Release, Act::Rest}) {
    Do(act);
    EXPECT_TRUE(ShowsStripFrame(kLeft, kTop, kLeft + 10, kTop + 8, ButtonColours()[0]));
  }
  EXPECT_TRUE(gClicks.empty());
  ASSERT_EQ(Kobu_ControlKill(canvas_, 127), 0);
  KobuPlatform_ProcessMessages();
  EXPECT_TRUE(ShowsFrame(0, 0, 100, 100));
  EXPECT_EQ(Kobu_ControlKill(canvas_, 128), errBadControl);
}

TEST_F(ButtonTest, AButtonInTheLastRowHasNoPartsAndDrawsNothing) {
  const TControlInfo area = HotAreaInfo(1, 1, 2, 2, nullptr);
  for (int32_t id = 1; id <= 127; ++id) ASSERT_EQ(Kobu_ControlCreate(canvas_, &area), id);
  const TControlInfo button = ButtonInfo(kLeft, kTop, "BUTTON5", 2, RecordClick);
  EXPECT_EQ(Kobu_ControlCreate(canvas_, &button), 128);
  for (Act act : {Act::Rest, Act::MoveOver, Act::Press, Act::Rest, Act::Release, Act::Rest}) {
    Do(act);
    EXPECT_TRUE(ShowsFrame(0, 0, 100, 100));
  }
  EXPECT_TRUE(gClicks.empty());
  EXPECT_EQ(Kobu_ControlKill(canvas_, 128), 0);
}

}  // namespace
}  // namespace kobu
