// The canvas exports' result codes and the rules for visibility and the current canvas.
#include <functional>

#include "CanvasTest.h"

namespace kobu {
namespace {

// Checks the canvas exports through their result codes, the windows' visibility and the pixels a
// headless window shows. Each test starts with two live canvases, a_ and b_, made from one record,
// so that whatever differs afterwards comes from the calls under test. Which canvas is current is
// not read from the engine but inferred by CurrentOf, which swaps frame pictures, updates and
// looks for the new colour. That probe changes what it measures, so it belongs at the end of a
// test or of a table row. Callbacks report through static members, which the tests read once the
// message loop has run.
class CanvasStateTest : public CanvasTest {
 protected:
  void SetUp() override {
    CanvasTest::SetUp();
    TestArchive archive(UniqueArchiveName("state"));
    // The two frame pictures have the same size and differ in colour alone, so a single pixel
    // tells which of them a window was last drawn with.
    archive.AddSolid("FRAME", 40, 30, kRed)
        .AddSolid("NEXTFRAME", 40, 30, kGreen)
        .AddSolid("BACK", 10, 10, kBlue);
    base_ = archive.Write();
    a_ = CreateCanvasOrFail(Record());
    b_ = CreateCanvasOrFail(Record());
  }

  // The view is 10 by 10 at (30, 20), so it covers x 30 to 39 and y 20 to 29. Pixel (0, 0)
  // therefore shows the frame picture, and (35, 25) lies in the view.
  TCanvasProperties Record() const { return CanvasRecord(base_, "FRAME", "BACK", 40, 30, 30, 20, 10, 10); }

  // Which canvas Kobu_Update draws: each live canvas gets a new frame picture waiting for its
  // next full redraw, and only the current one is drawn by the update. 0: none.
  int CurrentOf(bool aAlive = true) {
    TCanvasProperties next{};
    next.Flags = cpFramePicture;
    next.FrameImageId = "NEXTFRAME";
    // A killed a_ must be skipped, because setting properties on a dead handle returns errFailed
    // and would fail the expectation here. b_ has no such switch and must be alive in every call.
    if (aAlive) {
      EXPECT_EQ(Kobu_CanvasSetProperties(a_, &next), 0);
    }
    EXPECT_EQ(Kobu_CanvasSetProperties(b_, &next), 0);
    EXPECT_EQ(Kobu_Update(), 0);
    int current = 0;
    // The result is a set of bits: 1 for a_, 2 for b_, and 3 if one update drew both, which
    // matches no expected value. A window that is already green from an earlier call would be
    // counted again, so use this once for a pair of canvases.
    if (aAlive && ReadWindow(a_).At(0, 0) == kGreen) current |= 1;
    if (ReadWindow(b_).At(0, 0) == kGreen) current |= 2;
    return current;
  }

  std::string base_;
  KobuCanvas a_ = 0;
  KobuCanvas b_ = 0;
};

TEST_F(CanvasStateTest, NewCanvasesAreHiddenAndNotCurrent) {
  EXPECT_FALSE(IsVisible(a_));
  EXPECT_FALSE(IsVisible(b_));
  EXPECT_NE(a_, b_);
  EXPECT_EQ(CurrentOf(), 0);
}

// A record that selects nothing still makes a canvas, hidden and not current: given its
// pictures afterwards, it is drawn by Kobu_Update only once the host has switched to it.
TEST_F(CanvasStateTest, ACanvasOfARecordSelectingNothingIsHiddenAndNotCurrent) {
  const TCanvasProperties nothing{};
  const KobuCanvas canvas = Kobu_CanvasCreate(&nothing);
  ASSERT_NE(canvas, 0u);
  // This is the largest value accepted as being in the range of handles; the table below expects
  // 0x7FFFFFCE to be refused. The check keeps an error code returned by the create call from
  // passing as a canvas.
  ASSERT_LE(canvas, 0x7FFFFFCDu);
  EXPECT_FALSE(IsVisible(canvas));
  const TCanvasProperties pictures = Record();
  ASSERT_EQ(Kobu_CanvasSetProperties(canvas, &pictures), 0);
  ASSERT_EQ(Kobu_Update(), 0);
  EXPECT_NE(ReadWindow(canvas).At(0, 0), kRed) << "drawn by an update before any switch";
  ASSERT_EQ(Kobu_CanvasSwitch(canvas), 0);
  ASSERT_EQ(Kobu_Update(), 0);
  EXPECT_EQ(ReadWindow(canvas).At(0, 0), kRed);
  EXPECT_EQ(Kobu_CanvasKill(canvas), 0);
}

// One row of the table: the state to set up, the call to make, and the result and state expected
// after it. Call receives the handles as arguments because each row gets new canvases.
struct StateCase {
  const char* Name;
  bool AVisible, BVisible;  // before the call
  int Current;              // before the call: 0 none, 1 A, 2 B
  std::function<int32_t(KobuCanvas a, KobuCanvas b)> Call;
  int32_t Result;
  bool AVisibleAfter, BVisibleAfter;
  int CurrentAfter;
};

TEST_F(CanvasStateTest, StateAndSwitchFollowTheirRules) {
  // The low two bits of a state decide: 5 is binary 101, its low bits are 01, and it shows like 1,
  // while 0 and 3 are refused. A switch gives the new canvas the visibility of the one current
  // before: from a shown A, B becomes visible and A stays so; from a hidden A, a shown B is
  // hidden. With none current, the new canvas ends hidden. Refused calls change nothing.
  const StateCase cases[] = {
      {"state 0 shows nothing", false, false, 0, [](auto a, auto) { return Kobu_CanvasSetState(a, 0); },
       errBadCanvasState, false, false, 0},
      {"state 1 shows", false, false, 0, [](auto a, auto) { return Kobu_CanvasSetState(a, 1); }, 0, true,
       false, 0},
      {"state 1 on a shown canvas", true, false, 0, [](auto a, auto) { return Kobu_CanvasSetState(a, 1); }, 0,
       true, false, 0},
      {"state 2 hides", true, false, 0, [](auto a, auto) { return Kobu_CanvasSetState(a, 2); }, 0, false,
       false, 0},
      {"state 3 on a hidden canvas", false, false, 0, [](auto a, auto) { return Kobu_CanvasSetState(a, 3); },
       errBadCanvasState, false, false, 0},
      {"state 3 on a shown canvas", true, false, 0, [](auto a, auto) { return Kobu_CanvasSetState(a, 3); },
       errBadCanvasState, true, false, 0},
      {"state 5 shows, other bits ignored", false, false, 0,
       [](auto a, auto) { return Kobu_CanvasSetState(a, 5); }, 0, true, false, 0},
      {"switch to 0", true, false, 1, [](auto, auto) { return Kobu_CanvasSwitch(0); }, errBadCanvasState,
       true, false, 1},
      {"switch to an error code", true, false, 1, [](auto, auto) { return Kobu_CanvasSwitch(0x7FFFFFFD); },
       errBadCanvasState, true, false, 1},
      // Handles are compared as unsigned numbers: everything above 0x7FFFFFCD is out of range.
      {"switch to the first handle out of range", true, false, 1,
       [](auto, auto) { return Kobu_CanvasSwitch(0x7FFFFFCE); }, errBadCanvasState, true, false, 1},
      {"switch to a handle with the top bit set", true, false, 1,
       [](auto, auto) { return Kobu_CanvasSwitch(0x80000001u); }, errBadCanvasState, true, false, 1},
      {"switch to the largest handle", false, true, 2,
       [](auto, auto) { return Kobu_CanvasSwitch(0xFFFFFFFFu); }, errBadCanvasState, false, true, 2},
      {"switch to the current canvas", false, true, 1, [](auto a, auto) { return Kobu_CanvasSwitch(a); }, 0,
       false, true, 1},
      {"switch from a shown canvas to a hidden one", true, false, 1,
       [](auto, auto b) { return Kobu_CanvasSwitch(b); }, 0, true, true, 2},
      {"switch from a hidden canvas to a shown one", false, true, 1,
       [](auto, auto b) { return Kobu_CanvasSwitch(b); }, 0, false, false, 2},
      {"switch with no current canvas hides", false, true, 0,
       [](auto, auto b) { return Kobu_CanvasSwitch(b); }, 0, false, false, 2},
      {"switch with no current canvas keeps hidden", false, false, 0,
       [](auto, auto b) { return Kobu_CanvasSwitch(b); }, 0, false, false, 2},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new pair for each row: CurrentOf in the row before may have left a window green, and its
    // current canvas must not carry over into a row that expects none.
    KillAllCanvases();
    a_ = CreateCanvasOrFail(Record());
    b_ = CreateCanvasOrFail(Record());
    if (c.Current != 0) {
      ASSERT_EQ(Kobu_CanvasSwitch(c.Current == 1 ? a_ : b_), 0);
    }
    // Switching leaves the canvas hidden when none was current, so visibility comes after.
    ASSERT_EQ(Kobu_CanvasSetState(a_, c.AVisible ? csShow : csHide), 0);
    ASSERT_EQ(Kobu_CanvasSetState(b_, c.BVisible ? csShow : csHide), 0);

    EXPECT_EQ(c.Call(a_, b_), c.Result);
    EXPECT_EQ(IsVisible(a_), c.AVisibleAfter);
    EXPECT_EQ(IsVisible(b_), c.BVisibleAfter);
    // Comes last in the row, since the probe replaces both frame pictures and runs an update.
    EXPECT_EQ(CurrentOf(), c.CurrentAfter);
  }
}

TEST_F(CanvasStateTest, KillingTheCurrentCanvasLeavesNoneCurrent) {
  ASSERT_EQ(Kobu_CanvasSwitch(a_), 0);
  ASSERT_EQ(Kobu_CanvasSetState(a_, csShow), 0);
  EXPECT_EQ(Kobu_CanvasKill(a_), 0);
  EXPECT_EQ(Kobu_Update(), 0);
  // An update with no current canvas succeeds, and b_ does not move up into the place of the
  // killed one.
  EXPECT_EQ(CurrentOf(/*aAlive*/ false), 0);
}

TEST_F(CanvasStateTest, DeadAndForeignHandlesAreRefusedByEveryCanvasExport) {
  const KobuCanvas killed = a_;
  ASSERT_EQ(Kobu_CanvasKill(killed), 0);
  // A new canvas may take the killed one's place in the handle table; the old handle stays dead.
  const KobuCanvas successor = CreateCanvasOrFail(Record());
  EXPECT_NE(successor, killed);

  TCanvasProperties record = Record();
  TObjectInfo object{};
  TControlInfo control{};
  TPopupInfo popup{};
  int32_t offset[2] = {0, 0};
  // All three values are within the handle range, the last being its upper end. They pass the
  // range test and have to fail on lookup, which is why the switch below answers errFailed here
  // but errBadCanvasState for 0 or 0x7FFFFFCE.
  for (KobuCanvas handle : {killed, KobuCanvas{0x00012345}, KobuCanvas{0x7FFFFFCD}}) {
    SCOPED_TRACE(handle);
    EXPECT_EQ(Kobu_CanvasKill(handle), errFailed);
    EXPECT_EQ(Kobu_CanvasSetProperties(handle, &record), errFailed);
    // The exception among these exports: a dead handle gives the same code as a bad state value.
    EXPECT_EQ(Kobu_CanvasSetState(handle, csShow), errBadCanvasState);
    EXPECT_EQ(Kobu_CanvasSwitch(handle), errFailed);
    EXPECT_EQ(Kobu_WorkspaceGetOffset(handle, offset), errFailed);
    EXPECT_EQ(Kobu_WorkspaceSetOffset(handle, 1, 2), errFailed);
    EXPECT_EQ(Kobu_ObjectCreate(handle, &object), errFailed);
    EXPECT_EQ(Kobu_ObjectChange(handle, 1, ocMove, 0), errFailed);
    EXPECT_EQ(Kobu_ObjectKill(handle, 1), errFailed);
    EXPECT_EQ(Kobu_ControlCreate(handle, &control), errFailed);
    EXPECT_EQ(Kobu_ControlSetState(handle, 1, csFrame, 0), errFailed);
    EXPECT_EQ(Kobu_ControlKill(handle, 1), errFailed);
    EXPECT_EQ(Kobu_DisplayFloatingText(handle, "x", 1), errFailed);
    EXPECT_EQ(Kobu_PopupCreate(handle, &popup), errFailed);
    EXPECT_EQ(Kobu_PopupKill(handle, 1), errFailed);
  }
  // Had the old handle led to the canvas made after it, the csShow in the loop would have made
  // that one visible.
  EXPECT_FALSE(IsVisible(successor));
  EXPECT_EQ(CurrentOf(/*aAlive*/ false), 0);
}

TEST_F(CanvasStateTest, NullRecordsAndOutParametersFail) {
  // Creation has no separate error result, so the failure code comes back in place of a handle.
  // The two calls after it use a live canvas, which leaves the null pointer as the reason to fail.
  EXPECT_EQ(Kobu_CanvasCreate(nullptr), KobuCanvas{errCreateFailed});
  EXPECT_EQ(Kobu_CanvasSetProperties(a_, nullptr), errFailed);
  EXPECT_EQ(Kobu_WorkspaceGetOffset(a_, nullptr), errFailed);
}

TEST_F(CanvasStateTest, WorkspaceOffsetIsStoredUnchanged) {
  // The offsets are not clamped to the pictures: negative values and 100000, far beyond the 10 by
  // 10 background, must come back as given. Index 0 holds x and index 1 holds y.
  for (auto [x, y] : {std::pair{-40, -7}, std::pair{0, 0}, std::pair{100000, 3}}) {
    ASSERT_EQ(Kobu_WorkspaceSetOffset(a_, x, y), 0);
    int32_t offset[2] = {0, 0};
    ASSERT_EQ(Kobu_WorkspaceGetOffset(a_, offset), 0);
    EXPECT_EQ(offset[0], x);
    EXPECT_EQ(offset[1], y);
  }
}

TEST_F(CanvasStateTest, InitializeForgetsTheCurrentCanvasOnly) {
  ASSERT_EQ(Kobu_CanvasSwitch(a_), 0);
  ASSERT_EQ(Kobu_CanvasSetState(a_, csShow), 0);
  // Initializing again while canvases are alive keeps them: a_ stays shown, and CurrentOf can
  // still set properties on both, but an update draws neither.
  EXPECT_EQ(Kobu_Initialize(), 0);
  EXPECT_TRUE(IsVisible(a_));
  EXPECT_EQ(CurrentOf(), 0);
}

TEST_F(CanvasStateTest, ACloseRequestIsRefused) {
  ASSERT_EQ(Kobu_CanvasSetState(a_, csShow), 0);
  ASSERT_EQ(KobuHeadless_PostClose(a_), 0);
  KobuPlatform_ProcessMessages();
  EXPECT_TRUE(IsVisible(a_));
  int32_t offset[2];
  // Reading the offset serves as a test of life, as it would return errFailed on a dead handle.
  EXPECT_EQ(Kobu_WorkspaceGetOffset(a_, offset), 0);
}

// The host's calls never deliver a canvas's messages: a key release and a press posted to a
// shown, current canvas reach its callbacks only when the host's loop dispatches them.
struct HeardCalls {
  // The counters are static because the callbacks are plain functions without an object. They
  // outlive a test, so the test sets them to zero itself.
  static inline int Keys = 0, Presses = 0;
  static void KOBU_CALL OnKey(KobuCanvas, int32_t, int32_t, void*) { ++Keys; }
  static void KOBU_CALL OnPointer(KobuCanvas, int32_t, int32_t, int32_t, int32_t, void*) { ++Presses; }
};

TEST_F(CanvasStateTest, MessagesReachTheCanvasOnlyThroughTheHostsLoop) {
  TCanvasProperties callbacks{};
  callbacks.Flags = cpCallbacks;
  callbacks.OnKey = &HeardCalls::OnKey;
  callbacks.OnPointer = &HeardCalls::OnPointer;
  ASSERT_EQ(Kobu_CanvasSetProperties(a_, &callbacks), 0);
  ASSERT_EQ(Kobu_CanvasSwitch(a_), 0);
  ASSERT_EQ(Kobu_CanvasSetState(a_, csShow), 0);
  KobuPlatform_ProcessMessages();
  // Reset after the loop has run once, so that messages caused by showing the canvas are already
  // delivered and do not count.
  HeardCalls::Keys = HeardCalls::Presses = 0;
  ASSERT_EQ(KobuHeadless_PostKeyUp(a_, 'K', 0), 0);
  ASSERT_EQ(KobuHeadless_PostMouseDown(a_, 0, 0, 35, 25), 0);  // inside the view
  ASSERT_EQ(KobuHeadless_PostMouseUp(a_, 0, 0, 35, 25), 0);
  // From here to the zero checks come host calls that must leave the posted messages in the queue:
  // updates, a redraw through an empty record, and a text call that fails.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Kobu_Update(), 0);
  TCanvasProperties redraw{};
  ASSERT_EQ(Kobu_CanvasSetProperties(a_, &redraw), 0);
  ASSERT_EQ(Kobu_Update(), 0);
  ASSERT_EQ(Kobu_DisplayFloatingText(a_, nullptr, 0), errFailed);  // no text box: fails
  EXPECT_EQ(HeardCalls::Keys, 0);
  EXPECT_EQ(HeardCalls::Presses, 0);
  KobuPlatform_ProcessMessages();
  EXPECT_EQ(HeardCalls::Keys, 1);
  // The press and release posted at the same point make one pointer call, not two.
  EXPECT_EQ(HeardCalls::Presses, 1);
}

// A canvas killed by its own key callback: hidden and dead at once, destroyed when the
// engine's handling of the key ends.
struct KillFromCallback {
  // The callback stores its results and the test checks them afterwards. KillResult starts at -1
  // and VisibleAfterKill at true, both different from what is expected, so a callback that did not
  // run fails the test.
  static inline int32_t KillResult = -1, OffsetResult = -1, SecondKillResult = -1;
  static inline bool VisibleAfterKill = true;
  static void KOBU_CALL OnKey(KobuCanvas canvas, int32_t, int32_t, void*) {
    KillResult = Kobu_CanvasKill(canvas);
    KobuWindowState state{};
    // A failed window query counts as not visible, so the check holds whether the window is merely
    // hidden or can no longer be found.
    VisibleAfterKill = KobuHeadless_GetWindow(canvas, &state) == 0 && state.Visible != 0;
    int32_t offset[2];
    OffsetResult = Kobu_WorkspaceGetOffset(canvas, offset);
    SecondKillResult = Kobu_CanvasKill(canvas);
  }
};

TEST_F(CanvasStateTest, ACanvasKilledInsideItsOwnCallbackIsDeadAtOnce) {
  TCanvasProperties callbacks{};
  callbacks.Flags = cpCallbacks;
  callbacks.OnKey = &KillFromCallback::OnKey;
  ASSERT_EQ(Kobu_CanvasSetProperties(a_, &callbacks), 0);
  ASSERT_EQ(Kobu_CanvasSwitch(a_), 0);
  ASSERT_EQ(Kobu_CanvasSetState(a_, csShow), 0);
  ASSERT_EQ(KobuHeadless_PostKeyUp(a_, 'K', 0), 0);
  // Messages queued behind the key find no canvas and do nothing.
  ASSERT_EQ(KobuHeadless_PostKeyUp(a_, 'L', 0), 0);
  KobuPlatform_ProcessMessages();

  // This also covers the queued 'L': if it reached the callback, the kill of the dead canvas would
  // replace the 0 stored here with errFailed.
  EXPECT_EQ(KillFromCallback::KillResult, 0);
  EXPECT_FALSE(KillFromCallback::VisibleAfterKill);
  EXPECT_EQ(KillFromCallback::OffsetResult, errFailed);
  EXPECT_EQ(KillFromCallback::SecondKillResult, errFailed);
  // The killed canvas was the current one, so this update must cope with having none to draw.
  EXPECT_EQ(Kobu_Update(), 0);
  EXPECT_EQ(CurrentOf(/*aAlive*/ false), 0);
}

}  // namespace
}  // namespace kobu
