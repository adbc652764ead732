// Host callbacks that pull the ground from under the engine while it runs them: every way the
// engine calls the host (a key, a press, a hot area, a button's click, a popup's notice) with
// every kind of change from inside it (killing the canvas, its controls, popups or objects,
// asking for a frame, pumping messages, rebuilding). The call returns, the process goes on,
// a killed canvas is dead at once, and a canvas that lives on still draws.
#include <functional>
#include <string>

#include "hostile/HostileScene.h"

namespace kobu::hostile {
namespace {

// What the host does from inside the next callback, once; and how many callbacks came.
std::function<void(KobuCanvas)> gAction;
int gCalls = 0;

void RunAction(KobuCanvas canvas) {
  ++gCalls;
  std::function<void(KobuCanvas)> action = std::move(gAction);
  gAction = nullptr;
  if (action) action(canvas);
}

void KOBU_CALL OnKey(KobuCanvas canvas, int32_t, int32_t, void*) {
  RunAction(canvas);
}
void KOBU_CALL OnPointer(KobuCanvas canvas, int32_t, int32_t, int32_t, int32_t, void*) {
  RunAction(canvas);
}
void KOBU_CALL OnHotArea(KobuCanvas canvas, int32_t, int32_t flags, const int32_t*, int32_t) {
  if (flags & hfOver) RunAction(canvas);
}
void KOBU_CALL OnClick(KobuCanvas canvas, int32_t, int32_t) {
  RunAction(canvas);
}
int32_t KOBU_CALL OnPopup(KobuCanvas canvas, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  RunAction(canvas);
  return 1;
}

void Frames(int count) {
  for (int i = 0; i < count; ++i) {
    KobuPlatform_ProcessMessages();
    Kobu_Update();
  }
}

// A way the engine calls the host: what the host sets up, then what makes the call come.
struct Trigger {
  const char* Name;
  std::function<void(KobuCanvas)> Prepare, Fire;
};

void WithCallbacks(KobuCanvas canvas) {
  TCanvasProperties record{};
  record.Flags = cpCallbacks;
  record.OnKey = OnKey;
  record.OnPointer = OnPointer;
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas, &record), 0);
}

const TPopupItem kItems[] = {{1, "First", 0, 1, 0, 0}, {2, "Second", 0, 1, 0, 0}};

const Trigger kTriggers[] = {
    {"Key", WithCallbacks,
     [](KobuCanvas c) {
       KobuHeadless_PostKeyUp(c, 'A', 0);
       Frames(1);
     }},
    {"Press", WithCallbacks,
     [](KobuCanvas c) {
       KobuHeadless_PostMouseDown(c, KOBU_BUTTON_LEFT, KOBU_LEFT, kViewLeft + 30, kViewTop + 30);
       Frames(1);
     }},
    {"HotArea",
     [](KobuCanvas c) {
       TControlInfo area{};
       area.Kind = ckHotArea;
       area.X = 0, area.Y = 0, area.Width = 10, area.Height = 10;
       area.u1.Handler = OnHotArea;
       ASSERT_GE(Kobu_ControlCreate(c, &area), 1);
     },
     [](KobuCanvas c) {
       KobuHeadless_PostMouseMove(c, 5, 5, 0);
       Frames(3);
     }},
    {"ButtonClick",
     [](KobuCanvas c) {
       TControlInfo button{};
       button.Kind = ckAnimButton;
       button.X = 60, button.Y = 0, button.Width = 10, button.Height = 10;
       button.ImageId = "BUTTON";
       button.u1.HoverFrames = 2;  // frames 0..1 hover in, 2..3 are pressed
       button.u2.OnClick = OnClick;
       ASSERT_GE(Kobu_ControlCreate(c, &button), 1);
     },
     [](KobuCanvas c) {
       KobuHeadless_PostMouseMove(c, 65, 5, 0);
       Frames(2);
       KobuHeadless_PostMouseDown(c, KOBU_BUTTON_LEFT, KOBU_LEFT, 65, 5);
       Frames(2);
       KobuHeadless_PostMouseUp(c, KOBU_BUTTON_LEFT, 0, 65, 5);
       Frames(4);
     }},
    {"PopupChoice",
     [](KobuCanvas c) {
       static const TPopupItem kShort[] = {{1, "A", 0, 1, 0, 0}, {2, "B", 0, 1, 0, 0}};
       TPopupInfo info{0, 0, kShort, 2, OnPopup, 0};
       ASSERT_GE(Kobu_PopupCreate(c, &info), 1);
       Frames(1);
     },
     [](KobuCanvas c) {
       // The first item's row begins just inside the menu's top-left corner.
       KobuHeadless_PostMouseMove(c, kViewLeft + 5, kViewTop + 5, 0);
       Frames(2);
       KobuHeadless_PostMouseDown(c, KOBU_BUTTON_LEFT, KOBU_LEFT, kViewLeft + 5, kViewTop + 5);
       KobuHeadless_PostMouseUp(c, KOBU_BUTTON_LEFT, 0, kViewLeft + 5, kViewTop + 5);
       Frames(2);
     }},
    {"PopupClosingNotice",
     [](KobuCanvas c) {
       TPopupInfo info{20, 20, kItems, 2, OnPopup, 0};
       ASSERT_GE(Kobu_PopupCreate(c, &info), 1);
       Frames(1);
     },
     [](KobuCanvas c) {
       for (int32_t p = 1; p <= 8; ++p) Kobu_PopupKill(c, p);
       Frames(1);
     }},
};

// What the host does from inside the callback.
struct Action {
  const char* Name;
  std::function<void(KobuCanvas)> Do;
  bool KillsCanvas = false;
};

const Action kActions[] = {
    {"KillTheCanvas", [](KobuCanvas c) { Kobu_CanvasKill(c); }, true},
    {"KillTheCanvasThenUpdate",
     [](KobuCanvas c) {
       Kobu_CanvasKill(c);
       Kobu_Update();
       KobuPlatform_ProcessMessages();
     },
     true},
    {"KillEveryControl",
     [](KobuCanvas c) {
       for (int32_t id = 1; id <= 128; ++id) Kobu_ControlKill(c, id);
     }},
    {"KillEveryPopup",
     [](KobuCanvas c) {
       for (int32_t p = 1; p <= 8; ++p) Kobu_PopupKill(c, p);
     }},
    {"KillEveryObject",
     [](KobuCanvas c) {
       for (int32_t n = 1; n <= 64; ++n) Kobu_ObjectKill(c, n);
     }},
    {"Update", [](KobuCanvas) { Kobu_Update(); }},
    {"ProcessMessages",
     [](KobuCanvas c) {
       KobuHeadless_PostMouseMove(c, 40, 40, 0);
       KobuPlatform_ProcessMessages();
     }},
    {"Rebuild",
     [](KobuCanvas c) {
       TCanvasProperties record{};
       record.Flags = cpRebuild;
       Kobu_CanvasSetProperties(c, &record);
     }},
    {"CreateMore",
     [](KobuCanvas c) {
       for (int32_t i = 0; i < 20; ++i) {
         const TObjectInfo info{ofObject, i, i, 8, 8, "STRIP", i % 17, 0, 0, 1, {0, 0, 0}};
         Kobu_ObjectCreate(c, &info);
       }
       TPopupInfo info{5, 5, kItems, 2, nullptr, 0};
       Kobu_PopupCreate(c, &info);
     }},
};

void PrintTo(const Trigger& trigger, std::ostream* out) {
  *out << trigger.Name;
}
void PrintTo(const Action& action, std::ostream* out) {
  *out << action.Name;
}

class HostileCallbacks : public HostileScene,
                         public ::testing::WithParamInterface<std::tuple<Trigger, Action>> {
 protected:
  void TearDown() override {
    gAction = nullptr;
    HostileScene::TearDown();
  }
};

TEST_P(HostileCallbacks, TheEngineGoesOnAfterTheHostChangesEverything) {
  const auto& [trigger, action] = GetParam();
  trigger.Prepare(canvas_);
  gCalls = 0;
  gAction = action.Do;
  trigger.Fire(canvas_);
  ASSERT_GE(gCalls, 1) << trigger.Name << " did not call the host";
  EXPECT_FALSE(gAction) << "the action did not run";

  Frames(2);
  int32_t offset[2];
  if (action.KillsCanvas) {
    EXPECT_EQ(Kobu_WorkspaceGetOffset(canvas_, offset), errFailed) << "the killed canvas still answers";
    EXPECT_EQ(Kobu_CanvasKill(canvas_), errFailed);
    return;
  }
  ASSERT_EQ(Kobu_WorkspaceGetOffset(canvas_, offset), 0) << "the canvas is gone";
  EXPECT_EQ(Kobu_Update(), 0);
  const WindowPixels window = ReadWindow(canvas_);
  EXPECT_EQ(window.At(2, kWindowHeight - 2), kFrameGrey) << "the frame picture";
}

INSTANTIATE_TEST_SUITE_P(EveryCallback, HostileCallbacks,
                         ::testing::Combine(::testing::ValuesIn(kTriggers), ::testing::ValuesIn(kActions)),
                         [](const ::testing::TestParamInfo<std::tuple<Trigger, Action>>& info) {
                           return std::string(std::get<0>(info.param).Name) + "_" +
                                  std::get<1>(info.param).Name;
                         });

}  // namespace
}  // namespace kobu::hostile
