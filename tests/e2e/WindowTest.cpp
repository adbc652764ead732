// The canvas window as the X server sees it: its shape, a close request, and which backend
// the automatic choice starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "e2e/E2eSupport.h"
#include "e2e/Scenes.h"
#include "kobuvideo/platform.h"

namespace kobu {
namespace {

using WindowTest = SdlTest;

using PixelSet = std::set<std::pair<int32_t, int32_t>>;

PixelSet PixelsOf(const std::vector<ScreenRect>& rects) {
  PixelSet pixels;
  for (const ScreenRect& rect : rects)
    for (int32_t y = rect.Top; y < rect.Top + rect.Height; ++y)
      for (int32_t x = rect.Left; x < rect.Left + rect.Width; ++x) pixels.insert({x, y});
  return pixels;
}

TEST_F(WindowTest, TheServerKnowsTheWindowsShape) {
  const KobuCanvas canvas = BuildScene("shaped");
  ASSERT_NE(canvas, 0u);
  RunFrames(2);
  const unsigned long window = Screen().FindShownWindow(kPlace);
  ASSERT_NE(window, 0u);
  const std::optional<std::vector<ScreenRect>> shape = Screen().ShapeOf(window);
  ASSERT_TRUE(shape.has_value()) << "the server has no SHAPE extension";
  PixelSet expected;
  for (int32_t y = 0; y < kPlace.Height; ++y)
    for (int32_t x = 0; x < kPlace.Width; ++x)
      if (InsideWindowShape(x, y)) expected.insert({x, y});
  const PixelSet actual = PixelsOf(*shape);
  EXPECT_EQ(actual.size(), expected.size());
  EXPECT_TRUE(actual == expected);
  Kobu_CanvasKill(canvas);
}

// The window manager lists a canvas window under the form's caption.
TEST_F(WindowTest, TheWindowIsCaptionedVideoForm) {
  const KobuCanvas canvas = BuildScene("plain");
  ASSERT_NE(canvas, 0u);
  const unsigned long window = Screen().FindShownWindow(kPlace);
  ASSERT_NE(window, 0u);
  EXPECT_EQ(Screen().NameOf(window), std::optional<std::string>("VideoForm"));
  Kobu_CanvasKill(canvas);
}

TEST_F(WindowTest, AWindowWithoutShapeIsItsWholeRectangle) {
  const KobuCanvas canvas = BuildScene("plain");
  ASSERT_NE(canvas, 0u);
  const unsigned long window = Screen().FindShownWindow(kPlace);
  ASSERT_NE(window, 0u);
  const std::optional<std::vector<ScreenRect>> shape = Screen().ShapeOf(window);
  ASSERT_TRUE(shape.has_value());
  EXPECT_EQ(*shape, (std::vector<ScreenRect>{{0, 0, kPlace.Width, kPlace.Height}}));
  Kobu_CanvasKill(canvas);
}

// The notch at the top of the shape lies over the view: a press there falls through to what
// is below the window, one beside it is the view's.
TEST_F(WindowTest, PressesOutsideTheShapeDoNotReachTheCanvas) {
  const KobuCanvas canvas = BuildScene("shaped");
  ASSERT_NE(canvas, 0u);
  RunFrames(2);
  ASSERT_FALSE(InsideWindowShape(120, 12));
  ASSERT_TRUE(InsideWindowShape(120, 40));
  const auto at = [](int32_t x, int32_t y) {
    return "mousemove " + std::to_string(kPlace.Left + x) + " " + std::to_string(kPlace.Top + y) + " click 1";
  };
  ASSERT_TRUE(Xdo(at(120, 12)));
  ASSERT_TRUE(Xdo(at(120, 100)));  // far enough from the first not to make a double click
  ASSERT_TRUE(PumpUntil([] { return !Log().Pointer.empty(); }));
  PumpAWhile();
  ASSERT_EQ(Log().Pointer.size(), 1u);
  EXPECT_EQ(Log().Pointer[0].X, 120 - kViewLeft);
  EXPECT_EQ(Log().Pointer[0].Y, 100 - kViewTop);
  Kobu_CanvasKill(canvas);
}

TEST_F(WindowTest, ACloseRequestLeavesTheWindowOpen) {
  const Picture reference = Reference("plain");
  const KobuCanvas canvas = BuildScene("plain");
  ASSERT_NE(canvas, 0u);
  const unsigned long window = Screen().FindShownWindow(kPlace);
  ASSERT_NE(window, 0u);
  Screen().RequestClose(window);
  // A key sent after the request arrives after it: once it is in, the request was handled.
  ASSERT_TRUE(Xdo("key q"));
  ASSERT_TRUE(PumpUntil([] { return !Log().Keys.empty(); }));
  EXPECT_EQ(Log().Keys[0].Key, 0x51);
  EXPECT_EQ(Screen().FindShownWindow(kPlace), window);
  EXPECT_TRUE(PumpUntil([&] { return SamePicture(reference, Screen().ReadScreen(kPlace)); }));
  Kobu_CanvasKill(canvas);
}

// A host may ask for real windows and fall back to the headless backend when it is told they
// are not to be had: where no display answers, choosing SDL is refused at once, not only at
// the first canvas, and the headless choice that follows still works.
TEST(BackendChoice, SdlIsRefusedWhereNoDisplayAnswers) {
  struct Case {
    const char* What;
    std::vector<std::string> Settings;
  };
  const Case cases[] = {
      {"no display named", {}},
      {"a display named but not there", {"DISPLAY=:65000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<std::string> settings = c.Settings;
    settings.push_back("KOBU_E2E_NO_DISPLAY=1");
    EXPECT_TRUE(
        RunThisProgram("BackendChoice.ReportWithoutDisplay", settings, {"DISPLAY", "WAYLAND_DISPLAY"}));
  }
}

// Run in a process of its own by the test above, with no display to be had.
TEST(BackendChoice, ReportWithoutDisplay) {
  if (std::getenv("KOBU_E2E_NO_DISPLAY") == nullptr) GTEST_SKIP() << "run by BackendChoice.SdlIsRefused...";
  EXPECT_EQ(KobuPlatform_SelectBackend(KOBU_BACKEND_SDL), errFailed);
  ASSERT_EQ(KobuPlatform_SelectBackend(KOBU_BACKEND_HEADLESS), 0);
  ASSERT_EQ(Kobu_Initialize(), 0);
  const KobuCanvas canvas = BuildScene("bare");
  ASSERT_NE(canvas, 0u);
  EXPECT_EQ(KobuPlatform_Backend(), KOBU_BACKEND_HEADLESS);
  Kobu_CanvasKill(canvas);
}

// Run in a process of its own: the backend the automatic choice starts with the environment
// the test gave it.
TEST(AutomaticChoice, Report) {
  const char* expected = std::getenv("KOBU_E2E_EXPECT_BACKEND");
  if (expected == nullptr) GTEST_SKIP() << "run by WindowTest.TheAutomaticChoice...";
  ASSERT_EQ(KobuPlatform_SelectBackend(KOBU_BACKEND_AUTO), 0);
  ASSERT_EQ(Kobu_Initialize(), 0);
  const KobuCanvas canvas = BuildScene("bare");  // starts the backend
  ASSERT_NE(canvas, 0u);
  EXPECT_EQ(KobuPlatform_Backend(), std::atoi(expected));
  Kobu_CanvasKill(canvas);
}

TEST_F(WindowTest, TheAutomaticChoiceIsSdlWithADisplayAndHeadlessWithout) {
  const std::string sdl = "KOBU_E2E_EXPECT_BACKEND=" + std::to_string(KOBU_BACKEND_SDL);
  const std::string headless = "KOBU_E2E_EXPECT_BACKEND=" + std::to_string(KOBU_BACKEND_HEADLESS);
  EXPECT_TRUE(RunThisProgram("AutomaticChoice.Report", {sdl}));
  EXPECT_TRUE(RunThisProgram("AutomaticChoice.Report", {headless}, {"DISPLAY", "WAYLAND_DISPLAY"}));
  // A display named but not there answers at once, and the choice falls back.
  EXPECT_TRUE(
      RunThisProgram("AutomaticChoice.Report", {headless, "DISPLAY=:65000"}, {"DISPLAY", "WAYLAND_DISPLAY"}));
}

// A canvas the size of the screen takes the display in full-screen mode while it is shown;
// the window's surface may be made anew for it, and the picture must still come through.
TEST_F(WindowTest, AFullScreenCanvasShowsItsPictureAndGivesTheScreenBack) {
  const std::vector<ScreenRect> windows = Screen().ShownWindows();
  const Picture reference = Reference("fullscreen");
  ASSERT_EQ(reference.Width, kFullScreen.Width);
  const KobuCanvas canvas = BuildScene("fullscreen");
  ASSERT_NE(canvas, 0u);
  EXPECT_TRUE(PumpUntil([&] { return SamePicture(reference, Screen().ReadScreen(kFullScreen)); }));
  EXPECT_TRUE(SamePicture(reference, Screen().ReadScreen(kFullScreen)));
  EXPECT_NE(Screen().FindShownWindow(kFullScreen), 0u);
  ASSERT_EQ(Kobu_CanvasSetState(canvas, csHide), 0);
  PumpAWhile();
  EXPECT_EQ(Screen().ShownWindows(), windows);
  Kobu_CanvasKill(canvas);
}

// An unknown image id is shown in a modal message box; the call returns once it is closed.
// The "user" is a thread of the test's own that waits for a new window and presses Return
// in it (the box's window name is not one xdotool's search can read).
TEST_F(WindowTest, AMessageBoxWaitsForTheUserAndThenTheCallFails) {
  const KobuCanvas canvas = BuildScene("plain");
  ASSERT_NE(canvas, 0u);
  RunFrames(2);
  const std::vector<unsigned long> before = Screen().ShownWindowIds();
  std::atomic<bool> answered = false;
  std::thread user([&] {
    for (int round = 0; round < 2000 && !answered; ++round) {
      for (unsigned long id : Screen().ShownWindowIds()) {
        if (std::find(before.begin(), before.end(), id) != before.end()) continue;
        answered = Xdo("key --window " + std::to_string(id) + " Return");
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  TObjectInfo info{};
  info.Flags = ofObject;
  info.Width = 10;
  info.Height = 10;
  info.ImageId = "NO SUCH PICTURE";
  info.Layer = 10;
  const int32_t result = Kobu_ObjectCreate(canvas, &info);
  answered = true;  // the user may stop looking
  user.join();
  EXPECT_EQ(result, errFailed);  // as for any image id the archive does not hold
  EXPECT_EQ(Screen().ShownWindowIds(), before) << "the box is gone, the canvas stays";
  Kobu_CanvasKill(canvas);
}

// The cursor the X server shows over the window, by the names of X's own cursor font.
TEST_F(WindowTest, TheWindowShowsTheSystemCursorOfItsCursorId) {
  const KobuCanvas canvas = BuildScene("plain");
  ASSERT_NE(canvas, 0u);
  RunFrames(2);
  ASSERT_TRUE(Xdo("mousemove " + std::to_string(kPlace.Left + 150) + " " + std::to_string(kPlace.Top + 100)));
  PumpAWhile();
  if (!Screen().CursorName()) GTEST_SKIP() << "the server has no XFIXES extension to tell the cursor";
  struct Case {
    int16_t Cursor;
    const char* Name;
  };
  const Case cases[] = {
      {crHandPoint, "hand2"},
      {-3, "tcross"},  // crCross
      {-4, "xterm"},   // crIBeam
      {-22, "fleur"},  // crSizeAll
      {-7, "sb_v_double_arrow"},
      {-9, "sb_h_double_arrow"},  // crSizeNS, crSizeWE
      {-18, "pirate"},            // crNo
      {crDefault, "left_ptr"},
      {-2, "left_ptr"},  // crArrow
      {77, "left_ptr"},  // no cursor of the set: the arrow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Cursor);
    TCanvasProperties record{};
    record.Flags = cpCursors;
    record.Cursor = c.Cursor;
    ASSERT_EQ(Kobu_CanvasSetProperties(canvas, &record), 0);
    PumpUntil([&] { return Screen().CursorName() == c.Name; });
    EXPECT_EQ(Screen().CursorName().value_or("?"), c.Name);
  }
  // The hourglass has no name in the cursor font: it is at least not the arrow.
  TCanvasProperties record{};
  record.Flags = cpCursors;
  record.Cursor = crHourGlass;
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas, &record), 0);
  PumpUntil([&] { return Screen().CursorName() != "left_ptr"; });
  EXPECT_NE(Screen().CursorName().value_or("?"), "left_ptr");
  Kobu_CanvasKill(canvas);
}

// Over a menu item the window shows the item cursor (the hand unless the host chose another).
TEST_F(WindowTest, AMenuItemUnderThePointerShowsTheHand) {
  const KobuCanvas canvas = BuildScene("plain");
  ASSERT_NE(canvas, 0u);
  ASSERT_GT(OpenMenu(canvas), 0);
  RunFrames(2);
  const int32_t x = kViewLeft + kPopupX + 15, y = kViewTop + kPopupY + 3 + 4;
  ASSERT_TRUE(Xdo("mousemove " + std::to_string(kPlace.Left + x) + " " + std::to_string(kPlace.Top + y)));
  if (!Screen().CursorName()) GTEST_SKIP() << "the server has no XFIXES extension to tell the cursor";
  EXPECT_TRUE(PumpUntil([&] { return Screen().CursorName() == "hand2"; }));
  ASSERT_TRUE(Xdo("mousemove " + std::to_string(kPlace.Left + 200) + " " + std::to_string(kPlace.Top + 30)));
  EXPECT_TRUE(PumpUntil([&] { return Screen().CursorName() == "left_ptr"; }));
  Kobu_CanvasKill(canvas);
}

}  // namespace
}  // namespace kobu
