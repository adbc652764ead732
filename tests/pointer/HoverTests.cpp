// The hover pass: hot-area handlers told hfOver on every pass while the pointer is over the
// area and hfGone once when it leaves, with the button word; nothing while the window is not
// the foreground window.
#include <gtest/gtest.h>

#include <vector>

#include "pointer/PointerScene.h"

namespace kobu {
namespace {

using HoverTest = PointerScene;

AreaCall Over(KobuCanvas canvas, int32_t id, int32_t x, int32_t y, int32_t buttons = 0,
              int32_t userData = 0) {
  return {canvas, id, hfOver | buttons, true, x, y, userData};
}
AreaCall Gone(KobuCanvas canvas, int32_t id, int32_t buttons = 0, int32_t userData = 0) {
  return {canvas, id, hfGone | buttons, false, 0, 0, userData};
}

TEST_F(HoverTest, AreasSideBySideAreNeverBothUnderThePointer) {
  const int32_t a = AddHotArea(10, 30, 20, 10, 11);  // (10, 30, 30, 40)
  const int32_t b = AddHotArea(30, 30, 20, 10, 22);  // (30, 30, 50, 40)
  struct Step {
    int32_t X, Y;
    std::vector<AreaCall> Calls;
  };
  const Step steps[] = {
      {9, 35, {}},
      {10, 35, {Over(canvas_, a, 10, 35, 0, 11)}},
      {29, 39, {Over(canvas_, a, 29, 39, 0, 11)}},
      {30, 35, {Gone(canvas_, a, 0, 11), Over(canvas_, b, 30, 35, 0, 22)}},
      {49, 35, {Over(canvas_, b, 49, 35, 0, 22)}},
      {50, 35, {Gone(canvas_, b, 0, 22)}},
      {40, 40, {}},  // the bottom edge is not the area's
      {40, 29, {}},
      {51, 35, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << step.X << ", " << step.Y);
    Log().Areas.clear();
    Move(step.X, step.Y);
    EXPECT_EQ(Log().Areas, step.Calls);
  }
}

TEST_F(HoverTest, TheFarCornerIsOutsideTheArea) {
  const int32_t id = AddHotArea(10, 10, 20, 20);
  Move(30, 30);
  EXPECT_TRUE(Log().Areas.empty());
  Move(29, 29);
  EXPECT_EQ(Log().Areas, std::vector<AreaCall>{Over(canvas_, id, 29, 29)});
}

TEST_F(HoverTest, ARestingPointerIsToldOverEveryFrameAndGoneOnce) {
  const int32_t id = AddHotArea(10, 30, 20, 10);
  Move(15, 35);
  EXPECT_EQ(Log().Areas.size(), 1u);
  Frame();  // the move already ran the pass for this frame
  EXPECT_EQ(Log().Areas.size(), 1u);
  for (int32_t frame = 0; frame < 3; ++frame) Frame();
  EXPECT_EQ(Log().Areas, std::vector<AreaCall>(4, Over(canvas_, id, 15, 35)));

  Log().Areas.clear();
  Move(15, 45);
  for (int32_t frame = 0; frame < 3; ++frame) Frame();
  Move(16, 46);
  EXPECT_EQ(Log().Areas, std::vector<AreaCall>{Gone(canvas_, id)});
}

TEST_F(HoverTest, HandlersSeeTheButtonWord) {
  const int32_t id = AddHotArea(10, 30, 20, 10);
  Move(15, 35);
  struct Step {
    bool Down;
    int32_t Button, Shift;
    int32_t Buttons;  // the word the next pass reports
  };
  const Step steps[] = {
      {true, KOBU_BUTTON_LEFT, KOBU_LEFT, hfLeftButton},
      {true, KOBU_BUTTON_RIGHT, KOBU_LEFT | KOBU_RIGHT, hfRightButton},  // the last press only
      {false, KOBU_BUTTON_RIGHT, KOBU_LEFT, 0},                          // though the left is down
      {false, KOBU_BUTTON_LEFT, 0, 0},
      {true, KOBU_BUTTON_RIGHT, KOBU_RIGHT, hfRightButton},
      {true, KOBU_BUTTON_MIDDLE, KOBU_MIDDLE | KOBU_RIGHT, 0},
      {true, KOBU_BUTTON_LEFT, KOBU_LEFT, hfLeftButton},
      {false, KOBU_BUTTON_RIGHT, KOBU_LEFT, hfLeftButton},
  };
  Frame();
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << step.Button << (step.Down ? " down" : " up"));
    if (step.Down) {
      ASSERT_EQ(KobuHeadless_PostMouseDown(canvas_, step.Button, step.Shift, 15, 35), 0);
    } else {
      ASSERT_EQ(KobuHeadless_PostMouseUp(canvas_, step.Button, step.Shift, 15, 35), 0);
    }
    Log().Areas.clear();
    Frame();
    EXPECT_EQ(Log().Areas, std::vector<AreaCall>{Over(canvas_, id, 15, 35, step.Buttons)});
  }
  Log().Areas.clear();
  Move(15, 50);
  EXPECT_EQ(Log().Areas, std::vector<AreaCall>{Gone(canvas_, id, hfLeftButton)});
}

// A quick click, pressed and released between two frames, as a tap on a touchpad gives it: the
// next pass still reports the button once, then the pass after it reports it released.
TEST_F(HoverTest, AClickBetweenTwoFramesReachesTheHandlerOnce) {
  struct Case {
    int32_t Button, Shift;
    int32_t Buttons;  // the word the pass after the click reports
  };
  const Case cases[] = {
      {KOBU_BUTTON_LEFT, KOBU_LEFT, hfLeftButton},
      {KOBU_BUTTON_RIGHT, KOBU_RIGHT, hfRightButton},
      {KOBU_BUTTON_MIDDLE, KOBU_MIDDLE, 0},
  };
  const int32_t id = AddHotArea(10, 30, 20, 10);
  Move(15, 35);
  Frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "button " << c.Button);
    ASSERT_EQ(KobuHeadless_PostMouseDown(canvas_, c.Button, c.Shift, 15, 35), 0);
    ASSERT_EQ(KobuHeadless_PostMouseUp(canvas_, c.Button, 0, 15, 35), 0);
    Log().Areas.clear();
    Frame();
    Frame();
    EXPECT_EQ(Log().Areas,
              (std::vector<AreaCall>{Over(canvas_, id, 15, 35, c.Buttons), Over(canvas_, id, 15, 35)}));
  }
  // Clicked over the area and moved off before the next frame: the leave carries the click.
  ASSERT_EQ(KobuHeadless_PostMouseDown(canvas_, KOBU_BUTTON_LEFT, KOBU_LEFT, 15, 35), 0);
  ASSERT_EQ(KobuHeadless_PostMouseUp(canvas_, KOBU_BUTTON_LEFT, 0, 15, 35), 0);
  Log().Areas.clear();
  Move(15, 50);
  Frame();
  EXPECT_EQ(Log().Areas, std::vector<AreaCall>{Gone(canvas_, id, hfLeftButton)});
}

// A click released before any pass saw it is news only where it was made and only to the pass
// that follows it: an area the pointer reaches afterwards, or a pass after the window was in
// the background or the pointer outside it, hears of no button.
TEST_F(HoverTest, AClickBetweenTwoFramesStaysWhereAndWhenItWasMade) {
  enum class Then { MoveToOther, Background, OutOfTheWindow };
  struct Case {
    const char* Name;
    int32_t PressX, PressY;  // where the click is made; the pointer moves there first
    Then After;
    int32_t CallX, CallY;  // where the pointer is at the pass looked at
  };
  const Case cases[] = {
      {"clicked on one area, moved onto the next", 15, 35, Then::MoveToOther, 45, 35},
      {"clicked on the bare frame, moved onto an area", 5, 60, Then::MoveToOther, 45, 35},
      {"clicked in the view, moved onto an area", 100, 50, Then::MoveToOther, 45, 35},
      {"clicked on an area, the window in the background", 15, 35, Then::Background, 15, 35},
      {"clicked on an area, the pointer out of the window", 15, 35, Then::OutOfTheWindow, 15, 35},
  };
  const int32_t first = AddHotArea(10, 30, 20, 10);   // (10, 30, 30, 40)
  const int32_t second = AddHotArea(40, 30, 20, 10);  // (40, 30, 60, 40)
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Move(c.PressX, c.PressY);
    Frame();
    Frame();
    ASSERT_EQ(KobuHeadless_PostMouseDown(canvas_, KOBU_BUTTON_LEFT, KOBU_LEFT, c.PressX, c.PressY), 0);
    ASSERT_EQ(KobuHeadless_PostMouseUp(canvas_, KOBU_BUTTON_LEFT, 0, c.PressX, c.PressY), 0);
    switch (c.After) {
      case Then::MoveToOther:
        KobuPlatform_ProcessMessages();
        Log().Areas.clear();
        Move(c.CallX, c.CallY);
        break;
      case Then::Background:
        ASSERT_EQ(KobuHeadless_SetForeground(0), 0);
        Frame();
        Frame();
        ASSERT_EQ(KobuHeadless_SetForeground(canvas_), 0);
        Log().Areas.clear();
        Frame();
        break;
      case Then::OutOfTheWindow:
        ASSERT_EQ(KobuHeadless_PostMouseMove(canvas_, -5, c.PressY, 0), 0);  // no window there
        Frame();
        Frame();
        Log().Areas.clear();
        Move(c.CallX, c.CallY);
        break;
    }
    const int32_t over = c.CallX < 30 ? first : second;
    std::vector<AreaCall> expected;
    // The area clicked on and left by the move: its leave carries the click.
    if (c.After == Then::MoveToOther && c.PressX < 30 && c.PressY < 40)
      expected.push_back(Gone(canvas_, first, hfLeftButton));
    expected.push_back(Over(canvas_, over, c.CallX, c.CallY));
    EXPECT_EQ(Log().Areas, expected);
    Move(5, 60);
    Frame();
    Frame();
  }
}

TEST_F(HoverTest, NothingIsCalledWhileTheWindowIsNotInFront) {
  const int32_t id = AddHotArea(10, 30, 20, 10);
  ASSERT_EQ(KobuHeadless_SetForeground(0), 0);
  Move(15, 35);
  Frame();
  Frame();
  Move(15, 50);
  Move(15, 35);
  Frame();
  EXPECT_TRUE(Log().Areas.empty());

  ASSERT_EQ(KobuHeadless_SetForeground(canvas_), 0);
  Move(16, 35);
  EXPECT_EQ(Log().Areas, std::vector<AreaCall>{Over(canvas_, id, 16, 35)});
  // Left while in the background: the leave is told once the window is in front again.
  Log().Areas.clear();
  ASSERT_EQ(KobuHeadless_SetForeground(0), 0);
  Move(15, 50);
  EXPECT_TRUE(Log().Areas.empty());
  ASSERT_EQ(KobuHeadless_SetForeground(canvas_), 0);
  Frame();
  Frame();
  EXPECT_EQ(Log().Areas, std::vector<AreaCall>{Gone(canvas_, id)});
}

TEST_F(HoverTest, FramesRunThePassOnlyWhileTheCursorIsInsideTheWindow) {
  const int32_t id = AddHotArea(10, 30, 20, 10);
  Move(15, 35);
  Frame();
  Log().Areas.clear();
  for (const auto& [x, y] : {std::pair{500, 500}, std::pair{0, 35}, std::pair{15, 0}, std::pair{200, 35}}) {
    SCOPED_TRACE(x);
    ASSERT_EQ(KobuHeadless_SetCursorPos(x, y), 0);
    Frame();
    EXPECT_TRUE(Log().Areas.empty());
  }
  ASSERT_EQ(KobuHeadless_SetCursorPos(1, 1), 0);
  Frame();
  EXPECT_EQ(Log().Areas, std::vector<AreaCall>{Over(canvas_, id, 15, 35)});
}

TEST_F(HoverTest, AnAreaInsideTheViewOutlineIsNotUnderThePointer) {
  const TKobuPoint points[] = {{kViewLeft, kViewTop},
                               {kViewLeft + 40, kViewTop},
                               {kViewLeft + 40, kViewTop + 40},
                               {kViewLeft, kViewTop + 40}};
  const TPolygonRef polygon{4, points};
  TCanvasProperties properties{};
  properties.Flags = cpViewPolygons;
  properties.ViewPolygonCount = 1;
  properties.ViewPolygons = &polygon;
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &properties), 0);
  Frame();
  const int32_t id = AddHotArea(kViewLeft - 10, kViewTop + 10, 30, 10);
  Move(kViewLeft - 5, kViewTop + 15);
  Move(kViewLeft + 5, kViewTop + 15);  // inside the outline
  Move(kViewLeft + 45 - 30, kViewTop + 15);
  EXPECT_EQ(Log().Areas,
            (std::vector<AreaCall>{Over(canvas_, id, kViewLeft - 5, kViewTop + 15), Gone(canvas_, id)}));
}

}  // namespace
}  // namespace kobu
