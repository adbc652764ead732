// The virtual desktop: display modes, the foreground window, the screen cursor, message boxes,
// the backend choice and host font handles.
#include <gtest/gtest.h>

#include <cstring>

#include "HeadlessDesktop.h"

namespace kobu {
namespace {

using DesktopTest = HeadlessDesktop;

// Typed as int32_t to match the results it is compared with, so that EXPECT_EQ does not mix signed
// and unsigned operands.
const int32_t kFailed = static_cast<int32_t>(errFailed);

// Starts from -1, -1, a size no test expects, so a call that reports success without writing its
// outputs still fails the comparison. A result of 0 × 0 means that no changed mode is in force.
Size DisplayMode() {
  Size mode{-1, -1};
  EXPECT_EQ(KobuHeadless_GetDisplayMode(&mode.Width, &mode.Height), 0);
  return mode;
}

// Without a list the only condition is that both sides are positive: 1 × 100000 passes, while a
// zero or negative side is refused.
TEST_F(DesktopTest, EveryDisplayModeIsAcceptedUntilAListIsGiven) {
  EXPECT_EQ(DisplayMode(), (Size{0, 0}));
  EXPECT_TRUE(TestDisplayMode(640, 480));
  EXPECT_TRUE(TestDisplayMode(1, 100000));
  EXPECT_FALSE(TestDisplayMode(0, 480));
  EXPECT_FALSE(TestDisplayMode(640, -480));
  ASSERT_TRUE(ChangeDisplayMode(333, 222));
  EXPECT_EQ(DisplayMode(), (Size{333, 222}));
  RestoreDisplayMode();
  EXPECT_EQ(DisplayMode(), (Size{0, 0}));
}

TEST_F(DesktopTest, OnlyListedDisplayModesAreTakenAndTheStoredOneComesBack) {
  // The list is flat width and height pairs, and the count passed with it is in pairs: four
  // numbers, count 2.
  const int32_t sizes[] = {640, 480, 1024, 768};
  ASSERT_EQ(KobuHeadless_SetDisplayModes(sizes, 2), 0);
  EXPECT_TRUE(TestDisplayMode(640, 480));
  EXPECT_TRUE(TestDisplayMode(1024, 768));
  // Both numbers occur in the list, but not as a pair in this order.
  EXPECT_FALSE(TestDisplayMode(480, 640));
  EXPECT_FALSE(TestDisplayMode(800, 600));

  EXPECT_FALSE(ChangeDisplayMode(800, 600));
  EXPECT_EQ(DisplayMode(), (Size{0, 0}));
  EXPECT_TRUE(ChangeDisplayMode(1024, 768));
  EXPECT_EQ(DisplayMode(), (Size{1024, 768}));
  EXPECT_FALSE(ChangeDisplayMode(800, 600));  // a refused change leaves the mode in force
  EXPECT_EQ(DisplayMode(), (Size{1024, 768}));
  EXPECT_TRUE(ChangeDisplayMode(640, 480));
  EXPECT_EQ(DisplayMode(), (Size{640, 480}));
  // One restore after two accepted changes goes straight to 0 × 0, not back to 1024 × 768: changes
  // do not stack. Restoring again is harmless.
  RestoreDisplayMode();
  EXPECT_EQ(DisplayMode(), (Size{0, 0}));
  RestoreDisplayMode();
  EXPECT_EQ(DisplayMode(), (Size{0, 0}));

  // Count 0 differs from the -1 that SetUp passes: -1 lifts the restriction, 0 refuses every size.
  // The next test's SetUp undoes this.
  ASSERT_EQ(KobuHeadless_SetDisplayModes(nullptr, 0), 0);  // an empty list: nothing is taken
  EXPECT_FALSE(TestDisplayMode(640, 480));
  EXPECT_FALSE(ChangeDisplayMode(640, 480));
}

TEST_F(DesktopTest, DisplayModeFunctionsRefuseBadArguments) {
  const int32_t sizes[] = {640, 480};
  // Of the negative counts, -1 has a meaning of its own, so the refusal is tried with -2. A null
  // list is refused only when the count says there is something to read.
  EXPECT_EQ(KobuHeadless_SetDisplayModes(sizes, -2), kFailed);
  EXPECT_EQ(KobuHeadless_SetDisplayModes(nullptr, 1), kFailed);
  int32_t width = 0;
  EXPECT_EQ(KobuHeadless_GetDisplayMode(&width, nullptr), kFailed);
  EXPECT_EQ(KobuHeadless_GetDisplayMode(nullptr, &width), kFailed);
  // 800 × 600 is not in the refused list, so it would fail here had that list been stored.
  EXPECT_TRUE(TestDisplayMode(800, 600));  // the refused lists changed nothing
}

// Asks both the host's window state and the platform's own IsForegroundWindow and expects them to
// agree, so each use in the tests below checks both views. The window must exist and have a tag.
bool Foreground(const Window& window) {
  KobuWindowState state{};
  EXPECT_EQ(KobuHeadless_GetWindow(window.Tag(), &state), 0);
  EXPECT_EQ(state.Foreground != 0, IsForegroundWindow(window));
  return state.Foreground != 0;
}

TEST_F(DesktopTest, ShownWindowBecomesTheForegroundWindow) {
  std::unique_ptr<Window> a = MakeWindow(0, 0, 5, 5, false);
  std::unique_ptr<Window> b = MakeWindow(0, 0, 5, 5, false);
  EXPECT_FALSE(Foreground(*a));
  a->SetVisible(true);
  EXPECT_TRUE(Foreground(*a));
  b->SetVisible(true);
  EXPECT_FALSE(Foreground(*a));
  EXPECT_TRUE(Foreground(*b));

  // The host can move the foreground without any show; tag 0, used further down, clears it.
  ASSERT_EQ(KobuHeadless_SetForeground(a->Tag()), 0);
  EXPECT_TRUE(Foreground(*a));
  EXPECT_FALSE(Foreground(*b));
  b->SetVisible(true);  // already shown: no show, so no change
  EXPECT_TRUE(Foreground(*a));

  ASSERT_EQ(KobuHeadless_SetForeground(0), 0);
  EXPECT_FALSE(Foreground(*a));
  EXPECT_FALSE(Foreground(*b));
}

TEST_F(DesktopTest, HiddenOrDestroyedWindowIsNotTheForegroundWindow) {
  std::unique_ptr<Window> a = MakeWindow(0, 0, 5, 5);
  ASSERT_TRUE(Foreground(*a));
  a->SetVisible(false);
  EXPECT_FALSE(Foreground(*a));
  a->SetVisible(true);
  EXPECT_TRUE(Foreground(*a));
  // Tags are handed out counting up by one, so this one belongs to no window. A refused request
  // keeps the current foreground window.
  EXPECT_EQ(KobuHeadless_SetForeground(a->Tag() + 777), kFailed);
  EXPECT_TRUE(Foreground(*a));

  std::unique_ptr<Window> hidden = MakeWindow(0, 0, 5, 5, false);
  EXPECT_EQ(KobuHeadless_SetForeground(hidden->Tag()), kFailed);
  EXPECT_TRUE(Foreground(*a));

  // Destroying the foreground window leaves none, not some other window.
  std::unique_ptr<Window> other = MakeWindow(0, 0, 5, 5);
  // Showing the other window took the foreground, so it is handed back first; otherwise the window
  // destroyed next would not be the foreground one.
  ASSERT_EQ(KobuHeadless_SetForeground(a->Tag()), 0);
  a.reset();
  EXPECT_FALSE(Foreground(*other));
}

TEST_F(DesktopTest, CursorIsWhereItWasPut) {
  // Negative and large coordinates come back unchanged: the position is not clamped to the display
  // mode.
  ASSERT_EQ(KobuHeadless_SetCursorPos(-30, 4000), 0);
  EXPECT_EQ(ScreenCursorPos(), (Point{-30, 4000}));
}

TEST_F(DesktopTest, MessageBoxesAreRecordedAndTakenOnceEach) {
  ShowMessageBox("first");
  ShowMessageBox("second text");
  EXPECT_EQ(KobuHeadless_TakeMessageBoxes(nullptr, 0), 2);  // counts, takes nothing
  // A size of 0 leaves no room even for the terminating zero, so the array must stay untouched.
  char none[4] = "xyz";
  EXPECT_EQ(KobuHeadless_TakeMessageBoxes(none, 0), 2);
  EXPECT_STREQ(none, "xyz");
  EXPECT_EQ(KobuHeadless_TakeMessageBoxes(none, -1), kFailed);

  char buffer[64];
  std::memset(buffer, 'x', sizeof buffer);
  // Each text is followed by a newline: 6 + 12 characters and a terminating zero. That both are
  // still there shows that the counting and refused calls above took nothing.
  EXPECT_EQ(KobuHeadless_TakeMessageBoxes(buffer, sizeof buffer), 2);
  EXPECT_STREQ(buffer, "first\nsecond text\n");
  EXPECT_EQ(KobuHeadless_TakeMessageBoxes(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
}

TEST_F(DesktopTest, MessageBoxTextsAreCutToTheBufferWithATerminatingZero) {
  ShowMessageBox("abcdef");
  ShowMessageBox("gh");
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  // The full output would be "abcdef\ngh\n", 10 characters; size 5 leaves room for 4 and the zero.
  // The result still counts both boxes, not the ones that fitted.
  EXPECT_EQ(KobuHeadless_TakeMessageBoxes(buffer, 5), 2);
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_EQ(buffer[5], 'x');                               // nothing past the size given
  EXPECT_EQ(KobuHeadless_TakeMessageBoxes(buffer, 5), 0);  // taken, though cut
}

TEST_F(DesktopTest, UntakenMessageBoxesKeepOnlyTheNewest) {
  // Five more than the 1000 that are kept, so "0" to "4" are dropped and "5" becomes the oldest.
  for (int i = 0; i < 1005; ++i) ShowMessageBox(std::to_string(i));
  const std::vector<std::string> texts = TakeMessageBoxes();
  ASSERT_EQ(texts.size(), 1000u);
  EXPECT_EQ(texts.front(), "5");
  EXPECT_EQ(texts.back(), "1004");
}

TEST_F(DesktopTest, BackendCannotChangeOnceItRuns) {
  std::unique_ptr<Window> window = MakeWindow(0, 0, 1, 1);
  EXPECT_EQ(KobuPlatform_Backend(), KOBU_BACKEND_HEADLESS);
  // Asking for the running backend, or for any by way of AUTO, changes nothing and so succeeds; a
  // different backend is refused.
  EXPECT_EQ(KobuPlatform_SelectBackend(KOBU_BACKEND_HEADLESS), 0);
  EXPECT_EQ(KobuPlatform_SelectBackend(KOBU_BACKEND_AUTO), 0);
  EXPECT_EQ(KobuPlatform_SelectBackend(KOBU_BACKEND_SDL), kFailed);
  for (int32_t unknown : {-1, 3, 1000}) EXPECT_EQ(KobuPlatform_SelectBackend(unknown), kFailed);
  EXPECT_EQ(KobuPlatform_Backend(), KOBU_BACKEND_HEADLESS);
}

TEST(FontExportTest, HandlesLiveUntilDeletedOnce) {
  const uint32_t font = KobuPlatform_CreateFont("MS Sans Serif", -11, 1 | 2);
  ASSERT_NE(font, 0u);
  EXPECT_EQ(KobuPlatform_DeleteFont(font), 0);
  // A handle is dead after its first deletion, and 0 is never a handle because CreateFont returns
  // it for failure.
  EXPECT_EQ(KobuPlatform_DeleteFont(font), static_cast<int32_t>(errFailed));
  EXPECT_EQ(KobuPlatform_DeleteFont(0), static_cast<int32_t>(errFailed));
}

TEST(FontExportTest, RefusesMissingFacesAndUnknownStyles) {
  EXPECT_EQ(KobuPlatform_CreateFont(nullptr, -11, 0), 0u);
  // 4 lies outside the style bits 1 and 2 accepted above, and -1 sets every bit, unknown ones
  // included.
  EXPECT_EQ(KobuPlatform_CreateFont("MS Sans Serif", -11, 4), 0u);
  EXPECT_EQ(KobuPlatform_CreateFont("MS Sans Serif", -11, -1), 0u);
}

}  // namespace
}  // namespace kobu
