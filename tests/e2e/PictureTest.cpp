// What the X server shows of a canvas window is, pixel for pixel, what the headless backend
// renders for the same scene.
#include <gtest/gtest.h>

#include <functional>

#include "e2e/E2eSupport.h"
#include "e2e/Scenes.h"
#include "kobuvideo/platform.h"

namespace kobu {
namespace {

using PictureTest = SdlTest;

// The screen shows the picture once the window's first paint has come through.
// Outside a window's shape the screen shows what lies below it, so only the inside counts.
::testing::AssertionResult ScreenShows(XDisplay& screen, const ScreenRect& place, const Picture& picture,
                                       const std::function<bool(int32_t, int32_t)>& inside = {}) {
  PumpUntil([&] { return SamePicture(picture, screen.ReadScreen(place), inside); });
  return SamePicture(picture, screen.ReadScreen(place), inside);
}

uint32_t At(const Picture& picture, int32_t x, int32_t y) {
  return picture.Colours.at(static_cast<size_t>(y) * static_cast<size_t>(picture.Width) + x);
}

// How many pixels of the rectangle do not show what lies below (below(x, y)).
int32_t Covered(const Picture& picture, const ScreenRect& rect,
                const std::function<uint32_t(int32_t, int32_t)>& below) {
  int32_t count = 0;
  for (int32_t y = rect.Top; y < rect.Top + rect.Height; ++y)
    for (int32_t x = rect.Left; x < rect.Left + rect.Width; ++x)
      if (At(picture, x, y) != below(x, y)) ++count;
  return count;
}

TEST_F(PictureTest, ScenesLookAsOnTheHeadlessBackend) {
  struct Case {
    const char* Scene;
    int32_t Width, Height;
    std::function<bool(int32_t, int32_t)> Inside;
  };
  const Case cases[] = {
      {"showcase", kPlace.Width, kPlace.Height, {}},  // frame, view outline, figures, controls, menu, text
      {"shaped", kPlace.Width, kPlace.Height, InsideWindowShape},  // the window's pixels in its shape
      {"grown", kGrownWidth, kGrownHeight, {}},                    // a shown window made larger
      {"bare", kPlace.Width, kPlace.Height, {}},                   // no pictures at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Scene);
    const Picture reference = Reference(c.Scene);
    ASSERT_EQ(reference.Width, c.Width);
    ASSERT_EQ(reference.Height, c.Height);
    const KobuCanvas canvas = BuildScene(c.Scene);
    ASSERT_NE(canvas, 0u);
    RunFrames(5);
    EXPECT_TRUE(
        ScreenShows(Screen(), ScreenRect{kPlace.Left, kPlace.Top, c.Width, c.Height}, reference, c.Inside));
    Kobu_CanvasKill(canvas);
  }
}

// The reference itself is the scene, so that two equally blank pictures cannot pass.
TEST_F(PictureTest, TheReferenceShowsTheScene) {
  const Picture showcase = HeadlessPicture("showcase");
  ASSERT_EQ(showcase.Width, kPlace.Width);
  EXPECT_EQ(At(showcase, 5, 5), Rgb(5, 5, 50));                                // frame picture
  EXPECT_EQ(At(showcase, 75, 15), Rgb(75, 15, 50));                            // outside the octagon
  EXPECT_EQ(At(showcase, 150, 20), Rgb(150 - kViewLeft, 20 - kViewTop, 200));  // workspace
  const int32_t figureX = kViewLeft + kFigureX, figureY = kViewTop + kFigureY;
  EXPECT_EQ(At(showcase, figureX + 2, figureY + 2), Rgb(250, 40, 40));       // the figure's ring
  EXPECT_EQ(At(showcase, kButtonLeft + 3, kButtonTop + 3), Rgb(0, 0, 160));  // the idle button
  // The label, the menu and the floating line each cover part of what lies below them.
  const auto frame = [](int32_t x, int32_t y) { return Rgb(x, y, 50); };
  const auto workspace = [](int32_t x, int32_t y) { return Rgb(x - kViewLeft, y - kViewTop, 200); };
  EXPECT_GT(Covered(showcase, {6, 60, 60, 16}, frame), 10) << "the label";
  EXPECT_GT(Covered(showcase, {kViewLeft + kPopupX, kViewTop + kPopupY, 40, 30}, workspace), 100)
      << "the menu";
  EXPECT_GT(Covered(showcase, {kViewLeft + 10, kViewTop + 100, 140, 20}, workspace), 10) << "the line";
}

TEST_F(PictureTest, HidingAndShowingTakeTheWindowOffAndPutItBack) {
  const Picture reference = Reference("plain");
  const KobuCanvas canvas = BuildScene("plain");
  ASSERT_NE(canvas, 0u);
  EXPECT_TRUE(ScreenShows(Screen(), kPlace, reference));
  EXPECT_NE(Screen().FindShownWindow(kPlace), 0u);

  ASSERT_EQ(Kobu_CanvasSetState(canvas, csHide), 0);
  PumpAWhile();
  EXPECT_EQ(Screen().FindShownWindow(kPlace), 0u);
  EXPECT_FALSE(SamePicture(reference, Screen().ReadScreen(kPlace)));

  ASSERT_EQ(Kobu_CanvasSetState(canvas, csShow), 0);
  EXPECT_NE(Screen().FindShownWindow(kPlace), 0u);
  EXPECT_TRUE(ScreenShows(Screen(), kPlace, reference));
  Kobu_CanvasKill(canvas);
  EXPECT_EQ(Screen().FindShownWindow(kPlace), 0u);
}

}  // namespace
}  // namespace kobu
