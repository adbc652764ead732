// Real input sent through the X server reaches the host's callbacks with the coordinates and
// flags a person's hand would give them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/E2eSupport.h"
#include "e2e/Scenes.h"
#include "kobuvideo/platform.h"

namespace kobu {
namespace {

class InputTest : public SdlTest {
 protected:
  void SetUp() override {
    SdlTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    canvas_ = BuildScene("plain");
    ASSERT_NE(canvas_, 0u);
    RunFrames(3);
  }
  void TearDown() override {
    if (canvas_ != 0) Kobu_CanvasKill(canvas_);
    SdlTest::TearDown();
  }

  // xdotool's words for a move to the window point (x, y).
  static std::string MoveTo(int32_t x, int32_t y) {
    return "mousemove " + std::to_string(kPlace.Left + x) + " " + std::to_string(kPlace.Top + y) + " ";
  }

  KobuCanvas canvas_ = 0;
};

bool SamePointerCall(const PointerCall& a, const PointerCall& b) {
  return a.X == b.X && a.Y == b.Y && a.Flags == b.Flags && a.Object == b.Object;
}

TEST_F(InputTest, PressesReachOnPointerInWorkspaceCoordinatesWithTheirFlags) {
  struct Case {
    int32_t X, Y;  // window coordinates, each far from the last so that no press pairs up
    const char* Actions;
    PointerCall Expected;
  };
  // On the figure's ring: its middle is transparent, and a press there hits nothing.
  const int32_t figureX = kViewLeft + kFigureX + 2, figureY = kViewTop + kFigureY + 3;
  const Case cases[] = {
      {figureX, figureY, "click 1", {kFigureX + 2, kFigureY + 3, pfShiftOrLeft, 1}},
      {200, 120, "keydown shift click 3 keyup shift", {130, 110, pfShiftOrLeft | pfAltOrRight, 0}},
      {160, 145, "keydown ctrl click 2 keyup ctrl", {90, 135, pfCtrlOrMiddle, 0}},
      {80, 20, "keydown alt click 1 keyup alt", {10, 10, pfShiftOrLeft | pfAltOrRight, 0}},
      {figureX + 8, figureY + 7, "click 1", {kFigureX + 10, kFigureY + 10, pfShiftOrLeft, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Actions);
    Log().Pointer.clear();
    ASSERT_TRUE(Xdo(MoveTo(c.X, c.Y) + c.Actions));
    ASSERT_TRUE(PumpUntil([] { return !Log().Pointer.empty(); }));
    PumpAWhile();
    ASSERT_EQ(Log().Pointer.size(), 1u);
    const PointerCall& call = Log().Pointer[0];
    EXPECT_TRUE(SamePointerCall(call, c.Expected))
        << "(" << call.X << ", " << call.Y << ") flags " << call.Flags << " object " << call.Object;
  }
}

TEST_F(InputTest, TheSecondPressOfADoubleClickSaysSo) {
  ASSERT_TRUE(Xdo(MoveTo(150, 100) + "click --repeat 2 --delay 60 1"));
  ASSERT_TRUE(PumpUntil([] { return Log().Pointer.size() >= 2; }));
  EXPECT_EQ(Log().Pointer[0].Flags, pfShiftOrLeft);
  EXPECT_EQ(Log().Pointer[1].Flags, pfShiftOrLeft | pfDouble);
  EXPECT_EQ(Log().Pointer[1].X, 150 - kViewLeft);
  EXPECT_EQ(Log().Pointer[1].Y, 100 - kViewTop);
}

bool AreaCalled(int32_t flags) {
  for (const AreaCall& call : Log().Areas)
    if (call.Flags == flags) return true;
  return false;
}

TEST_F(InputTest, AHotAreaHearsThePointerComeWithItsButtonsAndGo) {
  const int32_t x = kHotAreaLeft + 12, y = kHotAreaTop + 15;
  ASSERT_TRUE(Xdo(MoveTo(x, y)));
  ASSERT_TRUE(PumpUntil([] { return AreaCalled(hfOver); }));
  for (const AreaCall& call : Log().Areas) {
    if (call.Flags != hfOver) continue;
    EXPECT_TRUE(call.HasPosition);
    EXPECT_EQ(call.X, x);
    EXPECT_EQ(call.Y, y);
  }
  ASSERT_TRUE(Xdo("mousedown 1"));
  EXPECT_TRUE(PumpUntil([] { return AreaCalled(hfOver | hfLeftButton); }));
  ASSERT_TRUE(Xdo("mouseup 1"));
  ASSERT_TRUE(Xdo("mousedown 3"));
  EXPECT_TRUE(PumpUntil([] { return AreaCalled(hfOver | hfRightButton); }));
  ASSERT_TRUE(Xdo("mouseup 3"));
  ASSERT_TRUE(Xdo(MoveTo(200, 120)));
  EXPECT_TRUE(PumpUntil([] { return AreaCalled(hfGone); }));
}

// At a hand's pace: the button shows its hover frame before the press, and its press frame
// before the release.
TEST_F(InputTest, AClickOnTheAnimatedButtonReachesItsOnClick) {
  ASSERT_TRUE(Xdo(MoveTo(kButtonLeft + kButtonSize / 2, kButtonTop + kButtonSize / 2)));
  PumpAWhile();
  ASSERT_TRUE(Xdo("mousedown 1"));
  PumpAWhile();
  ASSERT_TRUE(Xdo("mouseup 1"));
  ASSERT_TRUE(PumpUntil([] { return !Log().Clicks.empty(); }));
  EXPECT_EQ(Log().Clicks, std::vector<int32_t>{kButtonId});
}

TEST_F(InputTest, AClickOnAMenuItemReachesThePopupCallback) {
  const int32_t popup = OpenMenu(canvas_);
  ASSERT_GT(popup, 0);
  RunFrames(2);
  // The first row lies three pixels below the menu's top; four more is inside it for any font.
  const int32_t x = kViewLeft + kPopupX + 15, y = kViewTop + kPopupY + 3 + 4;
  ASSERT_TRUE(Xdo(MoveTo(x, y) + "click 1"));
  const auto chosen = [] {
    for (const PopupCall& call : Log().Popups)
      if (call.Item != 0) return true;
    return false;
  };
  ASSERT_TRUE(PumpUntil(chosen));
  const PopupCall& call = Log().Popups.front();
  EXPECT_EQ(call.Popup, popup);
  EXPECT_EQ(call.Item, 11);
  EXPECT_EQ(call.X, x);
  EXPECT_EQ(call.Y, y);
  EXPECT_TRUE(Log().Pointer.empty()) << "a press on a menu item is the menu's, not the view's";
}

struct KeyCase {
  const char* Name;  // xdotool's
  int32_t Key, Shift;
};

bool SameKeys(const std::vector<KeyCall>& calls, const std::vector<KeyCase>& expected) {
  if (calls.size() != expected.size()) return false;
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].Key != expected[i].Key || calls[i].Shift != expected[i].Shift) return false;
  return true;
}

std::string Described(const std::vector<KeyCall>& calls) {
  std::string text;
  for (const KeyCall& call : calls) text += std::to_string(call.Key) + "/" + std::to_string(call.Shift) + " ";
  return text;
}

TEST_F(InputTest, KeyReleasesReachOnKeyAsVirtualKeyCodes) {
  const std::vector<KeyCase> keys = {
      {"a", 0x41, 0},         {"z", 0x5A, 0},     {"0", 0x30, 0},         {"9", 0x39, 0},
      {"F1", 0x70, 0},        {"F12", 0x7B, 0},   {"Left", 0x25, 0},      {"Up", 0x26, 0},
      {"Right", 0x27, 0},     {"Down", 0x28, 0},  {"Escape", 0x1B, 0},    {"Return", 0x0D, 0},
      {"space", 0x20, 0},     {"Tab", 0x09, 0},   {"BackSpace", 0x08, 0}, {"Shift_L", 0x10, 0},
      {"Control_L", 0x11, 0}, {"Alt_L", 0x12, 0},  // released: no longer held
  };
  std::string names = "key --delay 5";
  for (const KeyCase& key : keys) names += std::string(" ") + key.Name;
  ASSERT_TRUE(Xdo(names));
  ASSERT_TRUE(PumpUntil([&] { return Log().Keys.size() >= keys.size(); })) << Described(Log().Keys);
  EXPECT_TRUE(SameKeys(Log().Keys, keys)) << Described(Log().Keys);
}

// Every key release reaches OnKey, not only those of letters, digits and the named keys: the
// punctuation keys of a US keyboard, the keypad's operators and the lock and system keys have
// virtual-key codes of their own. Caps Lock goes twice, to leave the lock as it was.
TEST_F(InputTest, EveryKeyReleaseReachesOnKey) {
  const std::vector<KeyCase> keys = {
      {"semicolon", 0xBA, 0},   {"equal", 0xBB, 0},        {"comma", 0xBC, 0},      {"minus", 0xBD, 0},
      {"period", 0xBE, 0},      {"slash", 0xBF, 0},        {"grave", 0xC0, 0},      {"bracketleft", 0xDB, 0},
      {"backslash", 0xDC, 0},   {"bracketright", 0xDD, 0}, {"apostrophe", 0xDE, 0}, {"KP_Multiply", 0x6A, 0},
      {"KP_Add", 0x6B, 0},      {"KP_Subtract", 0x6D, 0},  {"KP_Divide", 0x6F, 0},  {"Print", 0x2C, 0},
      {"Scroll_Lock", 0x91, 0}, {"Menu", 0x5D, 0},         {"Caps_Lock", 0x14, 0},  {"Caps_Lock", 0x14, 0},
  };
  std::string names = "key --delay 5";
  for (const KeyCase& key : keys) names += std::string(" ") + key.Name;
  ASSERT_TRUE(Xdo(names));
  PumpUntil([&] { return Log().Keys.size() >= keys.size(); });
  PumpAWhile();
  EXPECT_TRUE(SameKeys(Log().Keys, keys)) << Described(Log().Keys);
}

// The modifiers held down, the key pressed and released, then the modifiers let go.
std::string WithModifiers(const std::vector<std::string>& modifiers, const std::string& key) {
  std::string actions;
  for (const std::string& modifier : modifiers) actions += "keydown " + modifier + " ";
  actions += "key " + key;
  for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier)
    actions += " keyup " + *modifier;
  return actions;
}

TEST_F(InputTest, HeldModifiersAreTheShiftBitsOfAKeyRelease) {
  struct Case {
    std::vector<std::string> Modifiers;
    const char* Name;
    int32_t Key, Shift;
  };
  const Case cases[] = {
      {{"shift"}, "b", 0x42, ksShift},
      {{"ctrl"}, "c", 0x43, ksCtrl},
      {{"alt"}, "x", 0x58, ksAlt},
      {{"ctrl"}, "F5", 0x74, ksCtrl},  // with Alt too, X's keymap makes it a console switch
      {{"ctrl", "alt"}, "Home", 0x24, ksCtrl | ksAlt},
      {{"shift", "ctrl", "alt"}, "Down", 0x28, ksShift | ksCtrl | ksAlt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Log().Keys.clear();
    ASSERT_TRUE(Xdo(WithModifiers(c.Modifiers, c.Name)));
    // The key comes first; the modifiers' own releases follow it.
    ASSERT_TRUE(PumpUntil([] { return !Log().Keys.empty(); }));
    EXPECT_EQ(Log().Keys[0].Key, c.Key);
    EXPECT_EQ(Log().Keys[0].Shift, c.Shift);
    PumpAWhile();
  }
}

}  // namespace
}  // namespace kobu
