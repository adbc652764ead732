// Presses on popup menus: a choosable item reaches the popup's callback, a result of 1 closes
// that popup; a press in the view outside every menu closes them all before OnPointer.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "pointer/PointerScene.h"

namespace kobu {
namespace {

struct PopupCall {
  KobuCanvas Canvas;
  int32_t Popup, Item, X, Y, Buttons, Check, UserData;
  friend bool operator==(const PopupCall&, const PopupCall&) = default;
};
std::vector<PopupCall> gPopupCalls;
std::function<int32_t(const PopupCall&)> gPopupAnswer;

int32_t KOBU_CALL RecordPopup(KobuCanvas canvas, int32_t popup, int32_t item, int32_t x, int32_t y,
                              int32_t buttons, int32_t check, int32_t userData) {
  const PopupCall call{canvas, popup, item, x, y, buttons, check, userData};
  gPopupCalls.push_back(call);
  return gPopupAnswer ? gPopupAnswer(call) : 0;
}

PopupCall Notice(KobuCanvas canvas, int32_t popup, int32_t userData) {
  return {canvas, popup, 0, 0, 0, 0, 0, userData};
}

class PopupPressTest : public PointerScene {
 protected:
  void SetUp() override {
    PointerScene::SetUp();
    gPopupCalls.clear();
    gPopupAnswer = nullptr;
  }
  void TearDown() override {
    gPopupAnswer = nullptr;
    PointerScene::TearDown();
  }
  // A menu of one item at view (x, y); its first pixels are (ViewOrigin + (x, y)).
  int32_t OpenMenu(int32_t x, int32_t y, TPopupItem item, int32_t userData) {
    TPopupInfo info{x, y, &item, 1, RecordPopup, userData};
    const int32_t p = Kobu_PopupCreate(canvas_, &info);
    EXPECT_GE(p, 1);
    EXPECT_LE(p, 8);
    return p;
  }
  // Moves over the menu at view (x, y) and presses there.
  void PressMenu(int32_t x, int32_t y, int32_t button = KOBU_BUTTON_LEFT, int32_t shift = KOBU_LEFT) {
    Move(kViewLeft + x + 4, kViewTop + y + 4);
    Press(kViewLeft + x + 4, kViewTop + y + 4, button, shift);
  }
};

TPopupItem Item(int32_t id, uint8_t checked = 0, uint8_t separator = 0, uint8_t disabled = 0) {
  return TPopupItem{id, "Item", separator, 1, checked, disabled};
}

TEST_F(PopupPressTest, AChoiceReachesTheCallbackAndOneClosesThePopup) {
  const int32_t plain = OpenMenu(10, 10, Item(7), 70);
  const int32_t checked = OpenMenu(10, 50, Item(9, 1), 90);
  Frame();
  PressMenu(10, 10);
  PressMenu(10, 50, KOBU_BUTTON_RIGHT, KOBU_RIGHT);
  const int32_t x1 = kViewLeft + 14, y1 = kViewTop + 14, y2 = kViewTop + 54;
  EXPECT_EQ(gPopupCalls, (std::vector<PopupCall>{{canvas_, plain, 7, x1, y1, hfLeftButton, 1, 70},
                                                 {canvas_, checked, 9, x1, y2, hfRightButton, 0, 90}}));
  EXPECT_TRUE(Log().Pointer.empty());

  // A result of 1: the choice, then the closing notice; the popup is gone.
  gPopupCalls.clear();
  gPopupAnswer = [](const PopupCall& call) { return call.Item != 0 ? 1 : 5; };
  PressMenu(10, 10);
  EXPECT_EQ(gPopupCalls, (std::vector<PopupCall>{{canvas_, plain, 7, x1, y1, hfLeftButton, 1, 70},
                                                 Notice(canvas_, plain, 70)}));
  EXPECT_EQ(Kobu_PopupKill(canvas_, plain), errBadPopupSlot);
  EXPECT_EQ(Kobu_PopupKill(canvas_, checked), 0);
}

TEST_F(PopupPressTest, RowsThatCannotBeChosenDoNothing) {
  OpenMenu(10, 10, Item(0), 1);           // id 0
  OpenMenu(10, 50, Item(5, 0, 1), 2);     // a separator
  OpenMenu(70, 10, Item(6, 0, 0, 1), 3);  // disabled
  OpenMenu(70, 50, Item(65536 + 4), 4);   // beyond the 16 bits the tracking carries
  Frame();
  for (const auto& [x, y] : {std::pair{10, 10}, std::pair{10, 50}, std::pair{70, 10}, std::pair{70, 50}}) {
    SCOPED_TRACE(x + y);
    PressMenu(x, y);
  }
  EXPECT_TRUE(gPopupCalls.empty());
  EXPECT_TRUE(Log().Pointer.empty());
  for (int32_t p = 1; p <= 4; ++p) EXPECT_EQ(Kobu_PopupKill(canvas_, p), 0) << p;
}

TEST_F(PopupPressTest, APressElsewhereInTheViewClosesEveryMenuFirst) {
  const int32_t first = OpenMenu(10, 10, Item(7), 1);
  const int32_t second = OpenMenu(10, 50, Item(8), 2);
  Frame();
  // On the frame, outside the view: nothing at all.
  Move(5, 5);
  Press(5, 5);
  EXPECT_TRUE(gPopupCalls.empty());

  std::vector<size_t> noticesBeforePointer;
  Log().OnPointer = [&](const PointerCall&) { noticesBeforePointer.push_back(gPopupCalls.size()); };
  Move(kViewLeft + 100, kViewTop + 80);
  Press(kViewLeft + 100, kViewTop + 80);
  EXPECT_EQ(gPopupCalls, (std::vector<PopupCall>{Notice(canvas_, second, 2), Notice(canvas_, first, 1)}));
  EXPECT_EQ(noticesBeforePointer, std::vector<size_t>{2});
  EXPECT_EQ(Kobu_PopupKill(canvas_, first), errBadPopupSlot);
  EXPECT_EQ(Kobu_PopupKill(canvas_, second), errBadPopupSlot);
}

TEST_F(PopupPressTest, APressClosesMenusButNotTheMarkersOfObjects) {
  const int32_t object = AddObject(10, 60, 5);
  ASSERT_EQ(Kobu_ObjectChange(canvas_, object, ocMarker, 1), 0);
  const int32_t menu = OpenMenu(80, 10, Item(7), 1);
  Frame();
  Move(kViewLeft + 40, kViewTop + 30);
  Press(kViewLeft + 40, kViewTop + 30);
  EXPECT_EQ(gPopupCalls, std::vector<PopupCall>{Notice(canvas_, menu, 1)});
  EXPECT_EQ(Log().Pointer.size(), 1u);
  // The marker still holds its row: seven more popups fit, not eight.
  for (int32_t n = 0; n < 7; ++n) OpenMenu(10, 10, Item(1), 0);
  TPopupItem item = Item(1);
  TPopupInfo info{10, 10, &item, 1, nullptr, 0};
  EXPECT_EQ(Kobu_PopupCreate(canvas_, &info), errBadPopupSlot);
}

TEST_F(PopupPressTest, AResultOfOneLeavesAPopupThatTookTheRowAlone) {
  const int32_t p = OpenMenu(10, 10, Item(7), 1);
  Frame();
  int32_t successor = 0;
  gPopupAnswer = [&](const PopupCall& call) {
    if (call.Item == 0) return 0;
    // The callback closes its popup, and a new one takes the row.
    EXPECT_EQ(Kobu_PopupKill(canvas_, p), 0);
    successor = OpenMenu(10, 10, Item(8), 2);
    return 1;
  };
  PressMenu(10, 10);
  EXPECT_EQ(successor, p);
  EXPECT_EQ(gPopupCalls.size(), 2u);  // the choice and the first popup's closing notice
  gPopupAnswer = nullptr;
  EXPECT_EQ(Kobu_PopupKill(canvas_, successor), 0);
}

}  // namespace
}  // namespace kobu
