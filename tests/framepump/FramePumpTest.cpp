// The frame pump with a frozen clock: the frame count and its resets, the frames counted in a
// second, and the "FPS=" report every ten seconds. The report is a floating-text line; what a
// canvas shows for it is compared with a twin canvas that was given the expected line by
// Kobu_DisplayFloatingText, and with the plain scene when no line should show.
#include <gtest/gtest.h>

#include <string>

#include "renderer/SceneTest.h"

namespace kobu::model {
namespace {

constexpr uint32_t kStartTick = 100000;

class FramePump : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // Room for the whole line, its frame count included.
    setup_.Width = 400;
    setup_.ViewWidth = 380;
    setup_.WorkspaceWidth = 400;
    KobuHeadless_SetClock(tick_, 9);
  }

  // A canvas whose floating-text object exists and whose queue is empty again, current and
  // shown, with the frame count just reset.
  KobuCanvas TextCanvas() {
    KobuHeadless_SetClock(tick_, 9);
    TCanvasProperties record = setup_.Record();
    record.Flags |= cpTextBox;
    record.TextBox = TTextBox{4, 30, 300, 16, 0, 0x000000, 0x808080};
    const KobuCanvas canvas = CreateCanvasOrFail(record);
    EXPECT_EQ(Kobu_DisplayFloatingText(canvas, "", 0), 0);
    EXPECT_EQ(Kobu_CanvasSwitch(canvas), 0);
    EXPECT_EQ(Kobu_CanvasSetState(canvas, csShow), 0);
    Advance(4000);
    EXPECT_EQ(Kobu_Update(), 0);                                   // the empty line expires
    EXPECT_EQ(Kobu_CanvasSetState(canvas, 0), errBadCanvasState);  // resets the count
    return canvas;
  }

  void Advance(uint32_t ms) {
    tick_ += ms;
    KobuHeadless_SetClock(tick_, 9);
  }

  // Frames at local second `second`, each 10 ms after the one before.
  void FramesAt(int32_t second, int count) {
    for (int i = 0; i < count; ++i) {
      tick_ += 10;
      KobuHeadless_SetClock(tick_, second);
      ASSERT_EQ(Kobu_Update(), 0);
    }
  }

  // What a canvas like the test's shows with exactly this line queued on it.
  WindowPixels ShownWithLine(const std::string& line) {
    TCanvasProperties record = setup_.Record();
    record.Flags |= cpTextBox;
    record.TextBox = TTextBox{4, 30, 300, 16, 0, 0x000000, 0x808080};
    const KobuCanvas twin = CreateCanvasOrFail(record);
    EXPECT_EQ(Kobu_DisplayFloatingText(twin, line.c_str(), static_cast<int32_t>(line.size())), 0);
    EXPECT_EQ(Kobu_CanvasSwitch(twin), 0);
    EXPECT_EQ(Kobu_Update(), 0);  // same second as before: no report of its own
    return ReadWindow(twin);
  }

  WindowPixels PlainScene() { return SceneModel(archive_, setup_).Compose(); }

  uint32_t tick_ = kStartTick;
};

TEST_F(FramePump, UpdateWithoutACurrentCanvasReturnsZero) {
  Kobu_Initialize();
  EXPECT_EQ(Kobu_Update(), 0);
  EXPECT_EQ(Kobu_Update(), 0);
}

// Frames in second 19, then the first frame of second 20 reports them, itself included in the
// total; every frame of second 19 counts, its first one too.
TEST_F(FramePump, TheReportCountsEveryFrameOfTheSecondThatEnded) {
  struct Case {
    int Frames;
  };
  for (const Case c : {Case{25}, Case{1}, Case{60}}) {
    SCOPED_TRACE(c.Frames);
    const KobuCanvas canvas = TextCanvas();
    FramesAt(18, 3);
    FramesAt(19, c.Frames);
    FramesAt(20, 1);
    const WindowPixels shown = ReadWindow(canvas);
    const std::string line =
        "FPS=" + std::to_string(c.Frames) + " (total frames #" + std::to_string(3 + c.Frames + 1) + ")";
    EXPECT_TRUE(SamePixels(shown, ShownWithLine(line))) << line;
    KillAllCanvases();
  }
}

TEST_F(FramePump, OnlySecondsThatAreMultiplesOfTenReport) {
  const KobuCanvas canvas = TextCanvas();
  // 21 after 20 would report nothing; 29 and 31 neither; 30 does, after a skipped second.
  for (const int32_t second : {21, 22, 29, 31, 35, 39, 41}) {
    FramesAt(second, 2);
    EXPECT_TRUE(SamePixels(ReadWindow(canvas), PlainScene())) << "second " << second;
  }
  // A multiple of ten that falls between two calls is skipped.
  FramesAt(52, 1);
  EXPECT_TRUE(SamePixels(ReadWindow(canvas), PlainScene()));
  FramesAt(0, 1);
  EXPECT_FALSE(SamePixels(ReadWindow(canvas), PlainScene()));
}

// Calls further apart than a second are compared by the seconds field of the local time alone:
// a call a whole minute (or hour) after the last one is in the same second, and the frames of
// both go into one report.
TEST_F(FramePump, ACallWholeMinutesLaterCountsInTheSameSecond) {
  struct Case {
    const char* Gap;
    int32_t Later;  // second of the day of the later calls, in second 19 of their minute
  };
  for (const Case c : {Case{"one minute", 79}, Case{"one hour", 3619}}) {
    SCOPED_TRACE(c.Gap);
    const KobuCanvas canvas = TextCanvas();
    FramesAt(19, 3);
    tick_ += static_cast<uint32_t>(c.Later - 19) * 1000u;
    FramesAt(c.Later, 2);
    EXPECT_TRUE(SamePixels(ReadWindow(canvas), PlainScene())) << "no report within the second";
    FramesAt(c.Later + 1, 1);
    EXPECT_TRUE(SamePixels(ReadWindow(canvas), ShownWithLine("FPS=5 (total frames #6)")));
    KillAllCanvases();
  }
}

// Five frames, then the call, then four more in second 19 and the report's frame: the total
// counts from the call when it resets the count, and from the start when it does not.
TEST_F(FramePump, TheFrameCountStartsAgainAfterASwitchOrAStateChange) {
  struct Case {
    const char* Call;
    void (*Make)(KobuCanvas canvas, KobuCanvas other);
    const char* Line;
  };
  const Case cases[] = {
      {"show", [](KobuCanvas canvas, KobuCanvas) { ASSERT_EQ(Kobu_CanvasSetState(canvas, csShow), 0); },
       "FPS=4 (total frames #5)"},
      {"switch away and back",
       [](KobuCanvas canvas, KobuCanvas other) {
         ASSERT_EQ(Kobu_CanvasSwitch(other), 0);
         ASSERT_EQ(Kobu_CanvasSwitch(canvas), 0);
       },
       "FPS=4 (total frames #5)"},
      {"switch to the current canvas",
       [](KobuCanvas canvas, KobuCanvas) { ASSERT_EQ(Kobu_CanvasSwitch(canvas), 0); },
       "FPS=4 (total frames #10)"},
      {"switch to a handle out of range",
       [](KobuCanvas, KobuCanvas) { ASSERT_EQ(Kobu_CanvasSwitch(0x7FFFFFFD), errBadCanvasState); },
       "FPS=4 (total frames #10)"},
      // Every state call but show with hide starts the count again, whatever canvas it names,
      // also one that changes nothing or asks for neither show nor hide.
      {"hide another canvas, already hidden",
       [](KobuCanvas, KobuCanvas other) { ASSERT_EQ(Kobu_CanvasSetState(other, csHide), 0); },
       "FPS=4 (total frames #5)"},
      {"state 0 on another canvas",
       [](KobuCanvas, KobuCanvas other) { ASSERT_EQ(Kobu_CanvasSetState(other, 0), errBadCanvasState); },
       "FPS=4 (total frames #5)"},
      {"only bits other than show and hide",
       [](KobuCanvas canvas, KobuCanvas) {
         ASSERT_EQ(Kobu_CanvasSetState(canvas, 4 | 8), errBadCanvasState);
       },
       "FPS=4 (total frames #5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Call);
    const KobuCanvas canvas = TextCanvas();
    const KobuCanvas other = CreateCanvasOrFail(setup_.Record());
    FramesAt(11, 5);
    c.Make(canvas, other);
    FramesAt(19, 4);
    FramesAt(20, 1);
    EXPECT_TRUE(SamePixels(ReadWindow(canvas), ShownWithLine(c.Line))) << c.Line;
    KillAllCanvases();
  }
}

// The frames of a second are the engine's, not a canvas's: a switch restarts the total but the
// second goes on counting, and calls made while no canvas is current leave the second alone.
TEST_F(FramePump, TheSecondsCountGoesOnAcrossSwitches) {
  struct Case {
    const char* Call;
    bool SwitchAway;  // else: no current canvas for a while, then back to the same canvas
    const char* Line;
  };
  const Case cases[] = {
      {"switch to another canvas in the same second", true, "FPS=5 (total frames #3)"},
      {"calls with no current canvas in the next second", false, "FPS=3 (total frames #1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Call);
    const KobuCanvas other = TextCanvas();
    const KobuCanvas canvas = TextCanvas();
    FramesAt(19, 3);
    if (c.SwitchAway) {
      ASSERT_EQ(Kobu_CanvasSwitch(other), 0);
      FramesAt(19, 2);
    } else {
      ASSERT_EQ(Kobu_Initialize(), 0);
      FramesAt(20, 4);
      ASSERT_EQ(Kobu_CanvasSwitch(canvas), 0);
    }
    FramesAt(20, 1);
    EXPECT_TRUE(SamePixels(ReadWindow(c.SwitchAway ? other : canvas), ShownWithLine(c.Line))) << c.Line;
    KillAllCanvases();
  }
}

TEST_F(FramePump, ShowAndHideTogetherKeepsTheCount) {
  const KobuCanvas canvas = TextCanvas();
  FramesAt(19, 3);
  ASSERT_EQ(Kobu_CanvasSetState(canvas, csShow | csHide), errBadCanvasState);
  FramesAt(19, 2);
  FramesAt(20, 1);
  EXPECT_TRUE(SamePixels(ReadWindow(canvas), ShownWithLine("FPS=5 (total frames #6)")));
}

// Tick counts wrap; the report goes by the local time alone.
TEST_F(FramePump, TheReportWorksAcrossTheWrapOfTheTickCount) {
  tick_ = 0xFFFFFF00u;
  const KobuCanvas canvas = TextCanvas();
  FramesAt(19, 30);
  FramesAt(20, 1);
  EXPECT_TRUE(SamePixels(ReadWindow(canvas), ShownWithLine("FPS=30 (total frames #31)")));
}

}  // namespace
}  // namespace kobu::model
