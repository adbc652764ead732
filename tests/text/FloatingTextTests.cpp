// Floating text as a host sees it, with the clock frozen: the line in the box of the view, its
// one-pixel shadow down and to the right, the queue's times, and the box keeping its place in
// the view while the workspace scrolls.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fixture/CanvasFixture.h"

namespace kobu {
namespace {

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
  return r | (g << 8) | (b << 16);
}

constexpr int32_t kWidth = 1400, kHeight = 40;  // the window; the view covers it
constexpr int32_t kWorkspaceWidth = 1500, kWorkspaceHeight = 80;
constexpr int32_t kBoxX = 6, kBoxY = 4, kBoxWidth = 1390, kBoxHeight = 22;
constexpr uint32_t kTextColour = Rgb(250, 250, 0);
constexpr uint32_t kShadowColour = Rgb(0, 0, 250);

// Every workspace pixel has a colour of its own, none of them the text's or the shadow's.
uint32_t BackgroundAt(int32_t x, int32_t y) {
  return Rgb(static_cast<uint32_t>(x & 0xFF), static_cast<uint32_t>(y), 100 + static_cast<uint32_t>(x >> 8));
}

TestArchive& TextArchive() {
  static TestArchive archive = [] {
    TestArchive a("text");
    std::vector<uint32_t> background;
    for (int32_t y = 0; y < kWorkspaceHeight; ++y)
      for (int32_t x = 0; x < kWorkspaceWidth; ++x) background.push_back(BackgroundAt(x, y));
    a.Add("BACK", kWorkspaceWidth, kWorkspaceHeight, background);
    a.AddSolid("FRAME", kWidth, kHeight, Rgb(60, 60, 60));
    a.Write();
    return a;
  }();
  return archive;
}

using Pixels = std::set<std::pair<int32_t, int32_t>>;

// What the view shows: the text and shadow pixels, and whether everything else is the
// workspace at the offset.
struct Seen {
  Pixels Text;
  Pixels Shadow;
  bool OthersAreBackground = true;
  int32_t Right() const {  // one past the rightmost text pixel, 0 when there is none
    int32_t right = 0;
    for (const auto& [x, y] : Text) right = std::max(right, x + 1);
    return right;
  }
};

class FloatingTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadlessEngine(1000);
    KobuHeadless_SetClock(1000, 0);
    TCanvasProperties record =
        CanvasRecord(TextArchive().BasePath(), "FRAME", "BACK", kWidth, kHeight, 0, 0, kWidth, kHeight);
    record.Flags |= cpWorkspaceSize | cpTextBox;
    record.WorkspaceWidth = kWorkspaceWidth;
    record.WorkspaceHeight = kWorkspaceHeight;
    record.TextBox = {kBoxX, kBoxY, kBoxWidth, kBoxHeight, 0, kTextColour, kShadowColour};
    canvas_ = CreateCanvasOrFail(record);
    ASSERT_EQ(Kobu_CanvasSwitch(canvas_), 0);
    ASSERT_EQ(Kobu_CanvasSetState(canvas_, 1), 0);
    FrameAt(1000);
  }
  void TearDown() override { KillAllCanvases(); }

  void FrameAt(uint32_t tick) {
    KobuHeadless_SetClock(tick, 0);
    KobuPlatform_ProcessMessages();
    ASSERT_EQ(Kobu_Update(), 0);
  }
  void Scroll(int32_t x, int32_t y) {
    ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, x, y), 0);
    offsetX_ = x;
    offsetY_ = y;
  }
  int32_t Show(const std::string& line) {
    return Kobu_DisplayFloatingText(canvas_, line.data(), static_cast<int32_t>(line.size()));
  }

  Seen Look() const {
    const WindowPixels window = ReadWindow(canvas_);
    Seen seen;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        const uint32_t colour = window.At(x, y);
        const bool inBox = x >= kBoxX && x < kBoxX + kBoxWidth && y >= kBoxY && y < kBoxY + kBoxHeight;
        if (inBox && colour == kTextColour) {
          seen.Text.insert({x, y});
        } else if (inBox && colour == kShadowColour) {
          seen.Shadow.insert({x, y});
        } else if (colour != BackgroundAt(x + offsetX_, y + offsetY_)) {
          seen.OthersAreBackground = false;
        }
      }
    return seen;
  }

  // The text drawn at (1, 1) of the box over its shadow drawn at (2, 2): every text pixel has
  // text or shadow one pixel down and right, and every shadow pixel has text one pixel up and
  // left. The box's own white never shows.
  static ::testing::AssertionResult IsShadowedText(const Seen& seen) {
    if (!seen.OthersAreBackground) return ::testing::AssertionFailure() << "more than text on the scene";
    if (seen.Text.empty()) return ::testing::AssertionFailure() << "no text";
    for (const auto& [x, y] : seen.Text) {
      if (x < kBoxX + 1 || y < kBoxY + 1) return ::testing::AssertionFailure() << "text outside (1, 1)";
      const bool inside = x + 1 < kBoxX + kBoxWidth && y + 1 < kBoxY + kBoxHeight;
      if (inside && !seen.Text.count({x + 1, y + 1}) && !seen.Shadow.count({x + 1, y + 1}))
        return ::testing::AssertionFailure() << "no shadow under (" << x << ", " << y << ")";
    }
    for (const auto& [x, y] : seen.Shadow)
      if (!seen.Text.count({x - 1, y - 1}))
        return ::testing::AssertionFailure() << "shadow (" << x << ", " << y << ") without text";
    return ::testing::AssertionSuccess();
  }
  static bool IsEmpty(const Seen& seen) {
    return seen.OthersAreBackground && seen.Text.empty() && seen.Shadow.empty();
  }

  KobuCanvas canvas_ = 0;
  int32_t offsetX_ = 0, offsetY_ = 0;
};

TEST_F(FloatingTextTest, ALineShowsWithItsShadowInTheBox) {
  EXPECT_TRUE(IsEmpty(Look()));
  ASSERT_EQ(Show("Hello"), 0);
  FrameAt(1000);
  const Seen seen = Look();
  EXPECT_TRUE(IsShadowedText(seen));
  EXPECT_FALSE(seen.Shadow.empty());
  // Between changes of the shown line the frames leave it as it is.
  FrameAt(1100);
  EXPECT_EQ(Look().Text, seen.Text);
}

TEST_F(FloatingTextTest, TheHostTextIsCutAtItsLengthAtAZeroByteAndAt255Bytes) {
  const std::string dots(254, '.');
  const std::string long300 = dots + std::string(46, 'W');
  struct Case {
    const char* Name;
    const char* Text;
    int32_t Length;
    std::string SameAs;  // a line that must look the same
    std::string Unlike;  // and one that must not
  };
  const Case cases[] = {
      {"zero byte", "abc\0WWW", 10, "abc", "abcWWW"},
      {"length", "Hello", 3, "Hel", "Hello"},
      // The 255th byte is the first W: it shows, and nothing after it.
      {"300 bytes", long300.c_str(), 300, dots + "W", dots},
      {"above 255", long300.c_str(), 1000, dots + "W", dots},
  };
  uint32_t tick = 1000;
  auto seenAfter = [&](auto&& show) {
    tick += 3001;  // whatever was shown has expired
    FrameAt(tick);
    EXPECT_TRUE(IsEmpty(Look()));
    EXPECT_EQ(show(), 0);
    FrameAt(tick);
    return Look();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Seen seen = seenAfter([&] { return Kobu_DisplayFloatingText(canvas_, c.Text, c.Length); });
    EXPECT_TRUE(IsShadowedText(seen));
    EXPECT_EQ(seen.Text, seenAfter([&] { return Show(c.SameAs); }).Text);
    EXPECT_NE(seen.Text, seenAfter([&] { return Show(c.Unlike); }).Text);
  }
}

TEST_F(FloatingTextTest, NoTextOrANegativeLengthQueuesAnEmptyLine) {
  const std::pair<const char*, int32_t> empties[] = {{nullptr, 10}, {"Hidden", -1}, {"Hidden", 0}};
  uint32_t tick = 1000;
  for (const auto& [text, length] : empties) {
    SCOPED_TRACE(length);
    ASSERT_EQ(Kobu_DisplayFloatingText(canvas_, text, length), 0);
    ASSERT_EQ(Show("W"), 0);
    // Two lines queued: the empty one is shown for 2500 ms, then the next one.
    FrameAt(tick);
    EXPECT_TRUE(IsEmpty(Look()));
    FrameAt(tick + 2500);
    EXPECT_TRUE(IsEmpty(Look()));
    FrameAt(tick + 2501);
    EXPECT_TRUE(IsShadowedText(Look()));
    tick += 2501 + 3001;
    FrameAt(tick);
    EXPECT_TRUE(IsEmpty(Look()));
  }
}

TEST_F(FloatingTextTest, SixLinesAtOnceKeepFiveEachShownForItsTime) {
  for (int32_t k = 1; k <= 6; ++k) ASSERT_EQ(Show(std::string(static_cast<size_t>(k) * 3, 'W')), 0);
  // Each line is longer than the one before it, so its text reaches further right. A line's
  // time counts the lines queued when it is tested: 1000 ms with five, 1500 with four, ...
  struct Check {
    uint32_t Tick;
    int32_t Line;  // 0: the box is empty
  };
  const Check checks[] = {{1000, 1}, {2000, 1}, {2001, 2}, {3501, 2},  {3502, 3},  {5502, 3},
                          {5503, 4}, {8003, 4}, {8004, 5}, {11004, 5}, {11005, 0}, {20000, 0}};
  int32_t lastRight = 0;
  int32_t lastLine = 0;
  for (const Check& check : checks) {
    SCOPED_TRACE(check.Tick);
    FrameAt(check.Tick);
    const Seen seen = Look();
    if (check.Line == 0) {
      EXPECT_TRUE(IsEmpty(seen));
      continue;
    }
    EXPECT_TRUE(IsShadowedText(seen));
    if (check.Line == lastLine) {
      EXPECT_EQ(seen.Right(), lastRight);
    } else {
      EXPECT_GT(seen.Right(), lastRight);
    }
    lastRight = seen.Right();
    lastLine = check.Line;
  }
}

TEST_F(FloatingTextTest, TheLastLineLeavesAnEmptyBoxInTheFrameItExpires) {
  ASSERT_EQ(Show("Going"), 0);
  FrameAt(1000);
  EXPECT_TRUE(IsShadowedText(Look()));
  FrameAt(4000);
  EXPECT_TRUE(IsShadowedText(Look()));
  FrameAt(4001);
  EXPECT_TRUE(IsEmpty(Look()));
}

TEST_F(FloatingTextTest, LaterLinesCutTheShownLineShort) {
  ASSERT_EQ(Show("WWW"), 0);
  FrameAt(1000);
  const int32_t first = Look().Right();
  FrameAt(2000);
  ASSERT_EQ(Show("WWWWWW"), 0);  // now two lines: the first one's time is 2500 ms
  FrameAt(3500);
  EXPECT_EQ(Look().Right(), first);
  FrameAt(3501);
  EXPECT_GT(Look().Right(), first);
}

TEST_F(FloatingTextTest, TimesRunOnAcrossTheWrapOfTheTickCount) {
  FrameAt(0xFFFFFF00u);
  ASSERT_EQ(Show("Wrapped"), 0);
  FrameAt(0xFFFFFF00u);
  EXPECT_TRUE(IsShadowedText(Look()));
  FrameAt(0x00000100u);  // 512 ms later
  EXPECT_TRUE(IsShadowedText(Look()));
  FrameAt(0x00000AB8u);  // 3000 ms after the start
  EXPECT_TRUE(IsShadowedText(Look()));
  FrameAt(0x00000AB9u);
  EXPECT_TRUE(IsEmpty(Look()));
}

TEST_F(FloatingTextTest, TheBoxKeepsItsPlaceInTheViewWhileTheWorkspaceScrolls) {
  ASSERT_EQ(Show("Steady"), 0);
  FrameAt(1000);
  const Seen before = Look();
  ASSERT_TRUE(IsShadowedText(before));
  for (const auto& [x, y] : {std::pair{30, 7}, std::pair{75, 21}, std::pair{2, 0}}) {
    SCOPED_TRACE(x);
    Scroll(x, y);
    FrameAt(1100);
    const Seen seen = Look();  // checks the background at the new offset as well
    EXPECT_TRUE(IsShadowedText(seen));
    EXPECT_EQ(seen.Text, before.Text);
    EXPECT_EQ(seen.Shadow, before.Shadow);
  }
}

TEST_F(FloatingTextTest, ALineFirstShownWhileScrolledStaysInTheBox) {
  Scroll(50, 10);
  FrameAt(1000);
  ASSERT_EQ(Show("Scrolled"), 0);
  FrameAt(1000);
  const Seen first = Look();
  EXPECT_TRUE(IsShadowedText(first));
  Scroll(80, 30);
  FrameAt(1200);
  EXPECT_EQ(Look().Text, first.Text);
  Scroll(0, 0);
  FrameAt(1300);
  EXPECT_EQ(Look().Text, first.Text);
  EXPECT_TRUE(IsShadowedText(Look()));
}

// A text box given after the text's object was made is not a new object: the text keeps the
// size it was made with and keeps showing where it was until the workspace scrolls, and from
// then on shows at the new box's place.
TEST_F(FloatingTextTest, ABoxGivenLaterMovesTheTextAtTheNextScrollAndKeepsItsSize) {
  constexpr int32_t kShiftX = 200, kShiftY = 10;
  ASSERT_EQ(Show("WWWWWWWW"), 0);
  FrameAt(1000);
  const Seen before = Look();
  ASSERT_TRUE(IsShadowedText(before));
  ASSERT_GT(before.Right(), kBoxX + 30);  // wider than the new box
  TCanvasProperties record{};
  record.Flags = cpTextBox;
  record.TextBox = {kBoxX + kShiftX, kBoxY + kShiftY, 20, 8, 0, kTextColour, kShadowColour};
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &record), 0);
  FrameAt(1100);  // the full redraw the call asks for; no scroll
  const Seen unmoved = Look();
  EXPECT_TRUE(IsShadowedText(unmoved));
  EXPECT_EQ(unmoved.Text, before.Text);
  EXPECT_EQ(unmoved.Shadow, before.Shadow);

  Scroll(0, 0);  // a scroll to where the workspace already is
  FrameAt(1200);
  const WindowPixels window = ReadWindow(canvas_);
  std::set<std::pair<int32_t, int32_t>> text, shadow;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const uint32_t colour = window.At(x, y);
      if (colour == BackgroundAt(x, y)) continue;
      if (colour == kTextColour) {
        text.insert({x - kShiftX, y - kShiftY});
      } else if (colour == kShadowColour) {
        shadow.insert({x - kShiftX, y - kShiftY});
      } else {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is neither scene nor text";
      }
    }
  EXPECT_EQ(text, before.Text);
  EXPECT_EQ(shadow, before.Shadow);
}

TEST_F(FloatingTextTest, EngineLinesQueuedBeforeTheFirstHostLineExpireUnseen) {
  // Ctrl+Alt+V queues the two version lines; there is no text picture yet to show them in.
  ASSERT_EQ(KobuHeadless_PostKeyUp(canvas_, 'V', KOBU_CTRL | KOBU_ALT), 0);
  for (uint32_t tick : {1000u, 2000u, 3501u, 5000u, 6502u}) {
    FrameAt(tick);
    EXPECT_TRUE(IsEmpty(Look())) << tick;
  }
  // They are gone: the host's line is the only one, shown at once and for 3000 ms.
  ASSERT_EQ(Show("W"), 0);
  FrameAt(6502);
  EXPECT_TRUE(IsShadowedText(Look()));
  FrameAt(9502);
  EXPECT_TRUE(IsShadowedText(Look()));
  FrameAt(9503);
  EXPECT_TRUE(IsEmpty(Look()));
}

// Engine lines still waiting when the host's first line makes the text picture are shown
// first, in their turn: the version line, then the credit line, then the host's, each for the
// time the lines queued at its test give it.
TEST_F(FloatingTextTest, EngineLinesStillQueuedShowBeforeTheFirstHostLine) {
  ASSERT_EQ(KobuHeadless_PostKeyUp(canvas_, 'V', KOBU_CTRL | KOBU_ALT), 0);
  FrameAt(1000);
  EXPECT_TRUE(IsEmpty(Look())) << "no picture to show the lines in yet";
  ASSERT_EQ(Show("W"), 0);
  FrameAt(1000);
  const Seen version = Look();
  EXPECT_TRUE(IsShadowedText(version));
  EXPECT_GT(version.Right(), kBoxX + 100) << "the host's short line shows in place of the version line";
  FrameAt(3000);  // three lines queued: 2000 ms
  EXPECT_EQ(Look().Text, version.Text);
  FrameAt(3001);
  const Seen credit = Look();
  EXPECT_TRUE(IsShadowedText(credit));
  EXPECT_NE(credit.Text, version.Text);
  EXPECT_GT(credit.Right(), kBoxX + 100);
  FrameAt(5501);  // two lines queued: 2500 ms
  EXPECT_EQ(Look().Text, credit.Text);
  FrameAt(5502);
  const Seen host = Look();
  EXPECT_TRUE(IsShadowedText(host));
  EXPECT_LT(host.Right(), kBoxX + 20);
  FrameAt(8502);
  EXPECT_EQ(Look().Text, host.Text);
  FrameAt(8503);
  EXPECT_TRUE(IsEmpty(Look()));
}

TEST_F(FloatingTextTest, FailuresQueueNothing) {
  EXPECT_EQ(Kobu_DisplayFloatingText(0, "x", 1), errFailed);
  // A box of width 0 cannot take a picture: the call fails, queues nothing, and the next call
  // tries again.
  TCanvasProperties noBox{};
  noBox.Flags = cpTextBox;
  noBox.TextBox = {kBoxX, kBoxY, 0, kBoxHeight, 0, kTextColour, kShadowColour};
  KobuCanvas other = CreateCanvasOrFail([&] {
    TCanvasProperties record =
        CanvasRecord(TextArchive().BasePath(), "FRAME", "BACK", kWidth, kHeight, 0, 0, kWidth, kHeight);
    record.Flags |= cpWorkspaceSize;
    record.WorkspaceWidth = kWorkspaceWidth;
    record.WorkspaceHeight = kWorkspaceHeight;
    return record;
  }());
  EXPECT_EQ(Kobu_DisplayFloatingText(other, "WWWWWWWWWWWW", 12), errFailed);
  ASSERT_EQ(Kobu_CanvasSetProperties(other, &noBox), 0);
  EXPECT_EQ(Kobu_DisplayFloatingText(other, "WWWWWWWWWWWW", 12), errFailed);
  TCanvasProperties box = noBox;
  box.TextBox.Width = kBoxWidth;
  ASSERT_EQ(Kobu_CanvasSetProperties(other, &box), 0);
  ASSERT_EQ(Kobu_DisplayFloatingText(other, "W", 1), 0);
  ASSERT_EQ(Kobu_CanvasSwitch(other), 0);
  std::swap(canvas_, other);
  FrameAt(1000);
  const Seen single = Look();
  EXPECT_TRUE(IsShadowedText(single));
  // The line shown is the one that was queued; the failed ones would have come first.
  FrameAt(4000);
  EXPECT_EQ(Look().Text, single.Text);
  FrameAt(4001);
  EXPECT_TRUE(IsEmpty(Look()));
  std::swap(canvas_, other);
}

}  // namespace
}  // namespace kobu
