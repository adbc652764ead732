// What host callbacks may do while the engine calls them: create and kill controls, objects,
// popups and the canvas itself from inside OnPointer, a hot-area handler, OnClick and a popup
// callback. The walks read each row afresh and stop once the canvas is killed; what a callback
// changes shows in the next frame.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "pointer/PointerScene.h"

namespace kobu {
namespace {

std::function<void(int32_t)> gOnClick;
void KOBU_CALL ClickHandler(KobuCanvas, int32_t button, int32_t) {
  if (gOnClick) gOnClick(button);
}

std::function<int32_t(int32_t)> gPopupChoice;
int32_t KOBU_CALL PopupHandler(KobuCanvas, int32_t, int32_t item, int32_t, int32_t, int32_t, int32_t,
                               int32_t) {
  return item != 0 && gPopupChoice ? gPopupChoice(item) : 0;
}

constexpr uint32_t kBackground = Rgb(0, 60, 0);

class CallbackChangeTest : public PointerScene {
 protected:
  void SetUp() override {
    PointerScene::SetUp();
    gOnClick = nullptr;
    gPopupChoice = nullptr;
  }
  void TearDown() override {
    gOnClick = nullptr;
    gPopupChoice = nullptr;
    PointerScene::TearDown();
  }
  // Everything a callback might make or remove; each result is checked for success.
  void MakeAndBreakThings() {
    const TControlInfo area{ckHotArea, 1, 100, 5, 5, nullptr, 0, 0, 0, {nullptr}, {0}, 0};
    const int32_t control = Kobu_ControlCreate(canvas_, &area);
    EXPECT_GE(control, 1);
    EXPECT_EQ(Kobu_ControlKill(canvas_, control), 0);
    EXPECT_GE(Kobu_ControlCreate(canvas_, &area), 1);
    const int32_t object = AddObject(200, 150, 4);
    EXPECT_EQ(Kobu_ObjectKill(canvas_, object), 0);
    AddObject(210, 150, 4);
    TPopupItem item{3, "Made", 0, 1, 0, 0};
    TPopupInfo info{80, 70, &item, 1, PopupHandler, 0};
    const int32_t popup = Kobu_PopupCreate(canvas_, &info);
    EXPECT_GE(popup, 1);
    EXPECT_LE(popup, 8);
  }
  bool CanvasIsDead() {
    const TControlInfo area{ckHotArea, 1, 1, 5, 5, nullptr, 0, 0, 0, {nullptr}, {0}, 0};
    return Kobu_ControlCreate(canvas_, &area) == errFailed;
  }
  int32_t AddButton(int32_t x, int32_t y) {
    TControlInfo info{};
    info.Kind = ckAnimButton;
    info.X = x;
    info.Y = y;
    info.Width = 10;
    info.Height = 8;
    info.ImageId = "BUTTON";
    info.u1.HoverFrames = 1;
    info.u2.OnClick = ClickHandler;
    return Kobu_ControlCreate(canvas_, &info);
  }
  // Hover, press, frames, release, frames: the button's click comes in one of the last frames.
  void ClickButtonAt(int32_t x, int32_t y) {
    Move(x, y);
    Frame();
    Press(x, y);
    Frame();
    Frame();
    Release(x, y);
    Frame();
    Frame();
  }
  uint32_t ShownAtWorkspace(int32_t x, int32_t y) const {
    return ReadWindow(canvas_).At(WindowX(x), WindowY(y));
  }
};

TEST_F(CallbackChangeTest, OnPointerChangesTheTablesItIsCalledFrom) {
  const int32_t top = AddObject(10, 10, 5);
  const int32_t below = AddObject(12, 12, 3);
  Frame();
  int32_t madeBelow = 0;
  Log().OnPointer = [&](const PointerCall& call) {
    if (call.Object != top) return;
    EXPECT_EQ(Kobu_ObjectKill(canvas_, below), 0);
    EXPECT_EQ(Kobu_ObjectKill(canvas_, top), 0);
    madeBelow = AddObject(10, 10, 1);
    MakeAndBreakThings();
  };
  Press(WindowX(20), WindowY(20));
  std::vector<int32_t> objects;
  for (const PointerCall& call : Log().Pointer) objects.push_back(call.Object);
  // The killed object on layer 3 is not reported; the one made on layer 1 is.
  EXPECT_EQ(objects, (std::vector<int32_t>{top, madeBelow}));
  Frame();
  EXPECT_EQ(ShownAtWorkspace(25, 25), kSolid);       // the new object
  EXPECT_EQ(ShownAtWorkspace(31, 31), kBackground);  // where the killed one reached further
}

TEST_F(CallbackChangeTest, OnPointerMayKillTheCanvas) {
  AddObject(10, 10, 5);
  AddObject(12, 12, 3);
  Frame();
  Log().OnPointer = [&](const PointerCall&) {
    MakeAndBreakThings();
    EXPECT_EQ(Kobu_CanvasKill(canvas_), 0);
  };
  Press(WindowX(20), WindowY(20));
  EXPECT_EQ(Log().Pointer.size(), 1u);
  EXPECT_TRUE(CanvasIsDead());
  Frame();
  EXPECT_EQ(Log().Pointer.size(), 1u);
}

TEST_F(CallbackChangeTest, AHotAreaHandlerChangesTheAreasBeingWalked) {
  const int32_t first = AddHotArea(10, 30, 20, 10);
  const int32_t second = AddHotArea(10, 30, 20, 10);
  const int32_t third = AddHotArea(10, 30, 20, 10);
  Log().OnArea = [&](const AreaCall& call) {
    if (call.Id != first) return;
    EXPECT_EQ(Kobu_ControlKill(canvas_, second), 0);
    EXPECT_EQ(Kobu_ControlKill(canvas_, first), 0);
    MakeAndBreakThings();
  };
  Move(15, 35);
  std::vector<int32_t> ids;
  for (const AreaCall& call : Log().Areas) ids.push_back(call.Id);
  // The second was killed before its turn; the area the callback made in the first row has no
  // handler.
  EXPECT_EQ(ids, (std::vector<int32_t>{first, third}));
  Log().OnArea = nullptr;
  Log().Areas.clear();
  Move(15, 50);  // only the area still there reports the leave
  EXPECT_EQ(Log().Areas, (std::vector<AreaCall>{{canvas_, third, hfGone, false, 0, 0, 0}}));
  Frame();
}

TEST_F(CallbackChangeTest, AnAreaMadeInTheRowOfOneTheHandlerKilledIsNotToldItIsGone) {
  const int32_t first = AddHotArea(10, 30, 20, 10);
  int32_t replacement = 0;
  Log().OnArea = [&](const AreaCall& call) {
    if (call.Id != first || replacement != 0) return;
    EXPECT_EQ(Kobu_ControlKill(canvas_, first), 0);
    replacement = AddHotArea(100, 30, 20, 10);  // away from the pointer
  };
  Move(15, 35);
  ASSERT_EQ(replacement, first);  // the row just freed
  Log().OnArea = nullptr;
  Log().Areas.clear();
  // The new area was never under the pointer: no pass tells it the pointer left.
  Move(15, 50);
  Frame();
  EXPECT_TRUE(Log().Areas.empty());
}

TEST_F(CallbackChangeTest, AHotAreaHandlerMayKillTheCanvas) {
  AddHotArea(10, 30, 20, 10);
  AddHotArea(10, 30, 20, 10);
  Log().OnArea = [&](const AreaCall&) {
    MakeAndBreakThings();
    EXPECT_EQ(Kobu_CanvasKill(canvas_), 0);
  };
  Move(15, 35);
  EXPECT_EQ(Log().Areas.size(), 1u);
  EXPECT_TRUE(CanvasIsDead());
  Frame();
}

TEST_F(CallbackChangeTest, AHotAreaHandlerCalledFromAFrameMayKillTheCanvas) {
  AddHotArea(10, 30, 20, 10);
  Move(15, 35);
  Frame();
  Log().OnArea = [&](const AreaCall&) { EXPECT_EQ(Kobu_CanvasKill(canvas_), 0); };
  Kobu_Update();  // the resting pointer's pass runs inside the frame
  EXPECT_EQ(Log().Areas.size(), 2u);
  EXPECT_TRUE(CanvasIsDead());
  EXPECT_EQ(Kobu_Update(), 0);
}

TEST_F(CallbackChangeTest, OnClickMayKillItsButtonAndMakeOtherThings) {
  const int32_t button = AddButton(10, 30);
  ASSERT_EQ(button, 1);
  Frame();
  int32_t clicks = 0;
  gOnClick = [&](int32_t id) {
    ++clicks;
    EXPECT_EQ(id, button);
    EXPECT_EQ(Kobu_ControlKill(canvas_, button), 0);
    MakeAndBreakThings();
  };
  ClickButtonAt(15, 34);
  EXPECT_EQ(clicks, 1);
  Frame();
  EXPECT_EQ(ReadWindow(canvas_).At(15, 34), Rgb(70, 70, 70));  // the frame picture: button gone
}

TEST_F(CallbackChangeTest, OnClickMayKillTheCanvas) {
  AddButton(10, 30);
  AddButton(30, 30);
  Frame();
  int32_t clicks = 0;
  gOnClick = [&](int32_t) {
    ++clicks;
    MakeAndBreakThings();
    EXPECT_EQ(Kobu_CanvasKill(canvas_), 0);
  };
  ClickButtonAt(15, 34);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(CanvasIsDead());
}

TEST_F(CallbackChangeTest, APopupCallbackMayKillTheCanvas) {
  TPopupItem item{3, "Item", 0, 1, 0, 0};
  TPopupInfo info{10, 10, &item, 1, PopupHandler, 0};
  ASSERT_EQ(Kobu_PopupCreate(canvas_, &info), 1);
  Frame();
  gPopupChoice = [&](int32_t) {
    EXPECT_EQ(Kobu_CanvasKill(canvas_), 0);
    return 1;
  };
  Move(kViewLeft + 14, kViewTop + 14);
  Press(kViewLeft + 14, kViewTop + 14);
  EXPECT_TRUE(CanvasIsDead());
}

TEST_F(CallbackChangeTest, ObjectsChangedFromOnClickShowInTheNextFrame) {
  const int32_t killed = AddObject(10, 10, 5);
  const int32_t moved = AddObject(40, 10, 5);
  AddButton(10, 30);
  Frame();
  ASSERT_EQ(ShownAtWorkspace(15, 15), kSolid);
  ASSERT_EQ(ShownAtWorkspace(45, 15), kSolid);
  gOnClick = [&](int32_t) {
    EXPECT_EQ(Kobu_ObjectKill(canvas_, killed), 0);
    EXPECT_EQ(Kobu_ObjectChange(canvas_, moved, ocMove, 40 * 65536 + 50), 0);
  };
  ClickButtonAt(15, 34);
  Frame();
  EXPECT_EQ(ShownAtWorkspace(15, 15), kBackground);
  EXPECT_EQ(ShownAtWorkspace(45, 15), kBackground);
  EXPECT_EQ(ShownAtWorkspace(45, 55), kSolid);
}

TEST_F(CallbackChangeTest, ObjectsChangedFromAHotAreaHandlerShowInTheNextFrame) {
  const int32_t killed = AddObject(10, 10, 5);
  const int32_t moved = AddObject(40, 10, 5);
  AddHotArea(10, 30, 20, 10);
  Frame();
  Move(15, 35);
  Frame();
  int32_t calls = 0;
  Log().OnArea = [&](const AreaCall&) {
    if (++calls != 1) return;
    EXPECT_EQ(Kobu_ObjectKill(canvas_, killed), 0);
    EXPECT_EQ(Kobu_ObjectChange(canvas_, moved, ocMove, 40 * 65536 + 50), 0);
  };
  Frame();  // the pass of the resting pointer, inside the frame
  ASSERT_EQ(calls, 1);
  Frame();
  EXPECT_EQ(ShownAtWorkspace(15, 15), kBackground);
  EXPECT_EQ(ShownAtWorkspace(45, 15), kBackground);
  EXPECT_EQ(ShownAtWorkspace(45, 55), kSolid);
}

TEST_F(CallbackChangeTest, PropertiesSetFromOnClickShowInTheNextFrame) {
  AddObject(10, 10, 5);
  AddButton(10, 30);
  Frame();
  gOnClick = [&](int32_t) {
    TCanvasProperties properties{};
    properties.Flags = cpFramePicture | cpRebuild;
    properties.FrameImageId = "FRAME2";
    EXPECT_EQ(Kobu_CanvasSetProperties(canvas_, &properties), 0);
  };
  ClickButtonAt(15, 34);
  Frame();
  const WindowPixels window = ReadWindow(canvas_);
  EXPECT_EQ(window.At(5, 5), Rgb(20, 20, 120));
  EXPECT_EQ(window.At(WindowX(15), WindowY(15)), kSolid);
  EXPECT_EQ(window.At(WindowX(50), WindowY(50)), kBackground);
}

// Ctrl+Alt+R draws the whole canvas at once, inside the key release; a callback of that frame
// that kills the canvas ends the key release too: the key callback is not called for it.
std::vector<KobuCanvas> gKeysSeen;
void KOBU_CALL RecordKey(KobuCanvas canvas, int32_t, int32_t, void*) {
  gKeysSeen.push_back(canvas);
}

struct RedrawKillCase {
  const char* Name;
  bool ByButton;  // killed from OnClick, else from a hot-area handler
};
void PrintTo(const RedrawKillCase& killer, std::ostream* out) {
  *out << killer.Name;
}

class RedrawKeyKillTest : public CallbackChangeTest, public ::testing::WithParamInterface<RedrawKillCase> {};

TEST_P(RedrawKeyKillTest, ACanvasKilledInTheRedrawOfCtrlAltRGetsNoKeyCall) {
  gKeysSeen.clear();
  TCanvasProperties callbacks{};
  callbacks.Flags = cpCallbacks;
  callbacks.OnKey = RecordKey;
  callbacks.OnPointer = RecordPointer;
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &callbacks), 0);
  int32_t kills = 0;
  const auto kill = [&] {
    ++kills;
    EXPECT_EQ(Kobu_CanvasKill(canvas_), 0);
  };
  if (GetParam().ByButton) {
    ASSERT_EQ(AddButton(10, 30), 1);
    Frame();
    Move(15, 34);
    Frame();
    Press(15, 34);
    Frame();
    Frame();
    Release(15, 34);  // the next frame steps back from the press frame: the click
    gOnClick = [&](int32_t) { kill(); };
  } else {
    AddHotArea(10, 30, 20, 10);
    Move(15, 35);
    Frame();  // the pointer rests over the area: the next frame tells its handler
    Log().OnArea = [&](const AreaCall&) { kill(); };
  }
  ASSERT_EQ(KobuHeadless_PostKeyUp(canvas_, 'R', KOBU_CTRL | KOBU_ALT), 0);
  KobuPlatform_ProcessMessages();
  EXPECT_EQ(kills, 1);
  EXPECT_TRUE(CanvasIsDead());
  EXPECT_TRUE(gKeysSeen.empty()) << "the key callback was called for the killed canvas";
}

INSTANTIATE_TEST_SUITE_P(Killers, RedrawKeyKillTest,
                         ::testing::Values(RedrawKillCase{"HotAreaHandler", false},
                                           RedrawKillCase{"OnClick", true}),
                         [](const ::testing::TestParamInfo<RedrawKillCase>& info) {
                           return info.param.Name;
                         });

}  // namespace
}  // namespace kobu
