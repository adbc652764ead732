// The message queue: what the headless host functions post, what KobuPlatform_ProcessMessages
// hands to which window's handlers and in which order, and what it drops.
#include <gtest/gtest.h>

#include <stdexcept>

#include "HeadlessDesktop.h"
#include "platform/MessageQueue.h"

namespace kobu {
namespace {

using MessageTest = HeadlessDesktop;

const int32_t kFailed = static_cast<int32_t>(errFailed);

// Records every handler call of a window as a line of text.
void Record(Window& window, const std::string& name, std::vector<std::string>& log) {
  // Buttons are logged by number, so the expected lines show the raw value that reached the
  // handler.
  auto button = [](MouseButton b) { return std::to_string(static_cast<int>(b)); };
  WindowHandlers& h = window.Handlers;
  // The log is captured by reference and must outlive every dispatch to the window; the name is
  // copied, since the caller often passes a temporary. The line gives the position before the
  // shift word, the reverse of the parameter order.
  h.MouseMove = [&log, name](int32_t shift, int32_t x, int32_t y) {
    log.push_back(name + " move " + std::to_string(x) + "," + std::to_string(y) + " " +
                  std::to_string(shift));
  };
  h.MouseDown = [&log, name, button](MouseButton b, int32_t shift, int32_t x, int32_t y) {
    log.push_back(name + " down " + button(b) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                  std::to_string(shift));
  };
  h.MouseUp = [&log, name, button](MouseButton b, int32_t shift, int32_t x, int32_t y) {
    log.push_back(name + " up " + button(b) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                  std::to_string(shift));
  };
  h.KeyUp = [&log, name](int32_t key, int32_t shift) {
    log.push_back(name + " key " + std::to_string(key) + " " + std::to_string(shift));
  };
  h.Close = [&log, name] { log.push_back(name + " close"); };
  // Validates the whole window as a well-behaved paint handler does. Without that the update area
  // would stay and the window would be painted again on every later call. The window is held by
  // reference, so it must not be replaced while its handlers are in use.
  h.Paint = [&log, name, &window] {
    log.push_back(name + " paint");
    window.Validate(Rect{0, 0, window.Width(), window.Height()});
  };
}

TEST_F(MessageTest, MessagesReachTheirWindowsInPostingOrderAndPaintsComeLast) {
  std::unique_ptr<Window> a = MakeWindow(0, 0, 20, 20);
  std::unique_ptr<Window> b = MakeWindow(100, 0, 20, 20);
  std::vector<std::string> log;
  Record(*a, "A", log);
  Record(*b, "B", log);
  a->Invalidate(Rect{1, 1, 2, 2});  // marked before any input: still painted after it

  EXPECT_EQ(KobuHeadless_PostMouseMove(a->Tag(), 3, 4, KOBU_LEFT), 0);
  // Shift words are bit sets and are logged as their sum: this one appears as 17, CTRL with ALT as
  // 6, DOUBLE with MIDDLE as 96.
  EXPECT_EQ(KobuHeadless_PostMouseDown(b->Tag(), KOBU_BUTTON_RIGHT, KOBU_SHIFT | KOBU_RIGHT, 5, 6), 0);
  EXPECT_EQ(KobuHeadless_PostKeyUp(a->Tag(), 0x44, KOBU_CTRL | KOBU_ALT), 0);
  // 19,19 is the last point inside a 20 × 20 window, so the message is still delivered.
  EXPECT_EQ(KobuHeadless_PostMouseUp(a->Tag(), KOBU_BUTTON_MIDDLE, KOBU_DOUBLE | KOBU_MIDDLE, 19, 19), 0);
  EXPECT_EQ(KobuHeadless_PostClose(b->Tag()), 0);
  EXPECT_EQ(KobuHeadless_PostMouseDown(a->Tag(), KOBU_BUTTON_LEFT, 0, 0, 0), 0);

  // The result counts input messages and paints together: six posted and one paint.
  EXPECT_EQ(KobuPlatform_ProcessMessages(), 7);
  EXPECT_EQ(log, (std::vector<std::string>{"A move 3,4 8", "B down 1 5,6 17", "A key 68 6", "A up 2 19,19 96",
                                           "B close", "A down 0 0,0 0", "A paint"}));
  EXPECT_FALSE(a->UpdatePending());
  EXPECT_EQ(KobuPlatform_ProcessMessages(), 0);
}

TEST_F(MessageTest, ShiftWordsPassThroughAsGiven) {
  std::unique_ptr<Window> window = MakeWindow(0, 0, 8, 8);
  std::vector<int32_t> seen;
  window->Handlers.MouseMove = [&](int32_t shift, int32_t, int32_t) { seen.push_back(shift); };
  // Includes single bits, all seven together, a bit beyond them and -1, so any masking or sign
  // change on the way would show up in the comparison.
  const std::vector<int32_t> words = {0, 1, 2, 4, 8, 16, 32, 64, 127, 0x1000, -1};
  for (int32_t word : words) KobuHeadless_PostMouseMove(window->Tag(), 1, 1, word);
  KobuPlatform_ProcessMessages();
  EXPECT_EQ(seen, words);
}

TEST_F(MessageTest, EveryShownWindowWithAnUpdateAreaIsPaintedOncePerCall) {
  std::unique_ptr<Window> marked = MakeWindow(0, 0, 5, 5);
  // Has no update area, because MakeWindow validates the window after showing it.
  std::unique_ptr<Window> clean = MakeWindow(0, 0, 5, 5);
  std::unique_ptr<Window> hidden = MakeWindow(0, 0, 5, 5, false);
  std::unique_ptr<Window> stubborn = MakeWindow(0, 0, 5, 5);  // paints but never validates
  std::vector<std::string> log;
  // The fourth window is left out because the paint handler that Record installs validates, which
  // would end its update area.
  for (auto [window, name] : {std::pair{marked.get(), "marked"}, std::pair{clean.get(), "clean"},
                              std::pair{hidden.get(), "hidden"}}) {
    Record(*window, name, log);
  }
  stubborn->Handlers.Paint = [&] { log.push_back("stubborn paint"); };
  marked->Invalidate(Rect{0, 0, 1, 1});
  hidden->Invalidate(Rect{0, 0, 1, 1});
  stubborn->Invalidate(Rect{0, 0, 1, 1});

  // The stubborn window is still marked after its handler ran, yet it is painted once: a call does
  // not go round again until nothing is pending.
  EXPECT_EQ(KobuPlatform_ProcessMessages(), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"marked paint", "stubborn paint"}));
  EXPECT_TRUE(hidden->UpdatePending());  // kept for when it is shown
  log.clear();
  // Its update area was never validated, so it is due again on the next call, while the marked
  // window is done.
  EXPECT_EQ(KobuPlatform_ProcessMessages(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"stubborn paint"}));
}

TEST_F(MessageTest, WindowWithoutPaintHandlerHasItsUpdateAreaValidated) {
  std::unique_ptr<Window> window = MakeWindow(0, 0, 5, 5);
  window->Invalidate(Rect{1, 1, 3, 3});
  // The paint counts although no handler ran. Were the area not validated on the window's behalf,
  // the second call below would return 1 again.
  EXPECT_EQ(KobuPlatform_ProcessMessages(), 1);
  EXPECT_FALSE(window->UpdatePending());
  EXPECT_EQ(KobuPlatform_ProcessMessages(), 0);
}

TEST_F(MessageTest, FailingHandlerBecomesAMessageBoxAndDispatchGoesOn) {
  std::unique_ptr<Window> window = MakeWindow(0, 0, 10, 10);
  std::vector<std::string> log;
  Record(*window, "W", log);
  // Replaces the handler that Record installed, so keys leave no log line. Keys 1, 2 and 3 each
  // take a different kind of exception through the dispatcher.
  window->Handlers.KeyUp = [](int32_t key, int32_t) {
    if (key == 1) throw std::runtime_error("key one failed");
    if (key == 2) throw 42;        // not a std::exception
    throw std::runtime_error("");  // already reported: nothing more to show
  };
  window->Handlers.Paint = [&] {
    log.push_back("W paint");
    // Thrown before any validation, to show that a failing paint is reported like a failing input
    // handler.
    throw std::runtime_error("paint failed");
  };
  KobuHeadless_PostKeyUp(window->Tag(), 1, 0);
  KobuHeadless_PostMouseMove(window->Tag(), 2, 2, 0);
  KobuHeadless_PostKeyUp(window->Tag(), 2, 0);
  KobuHeadless_PostKeyUp(window->Tag(), 3, 0);
  KobuHeadless_PostClose(window->Tag());
  window->Invalidate(Rect{0, 0, 1, 1});

  // Five posted messages and one paint: a message whose handler throws still counts as dispatched.
  EXPECT_EQ(KobuPlatform_ProcessMessages(), 6);
  EXPECT_EQ(log, (std::vector<std::string>{"W move 2,2 0", "W close", "W paint"}));
  const std::vector<std::string> boxes = TakeMessageBoxes();
  // Four handlers threw but only three boxes appear, as the exception with an empty text adds
  // none.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0], "key one failed");
  // An int carries no text of its own, so only the presence of some message is checked, not its
  // wording.
  EXPECT_FALSE(boxes[1].empty());
  EXPECT_EQ(boxes[2], "paint failed");
  EXPECT_TRUE(window->Visible());  // the window goes on
}

TEST_F(MessageTest, NothingReachesAHiddenWindow) {
  std::unique_ptr<Window> window = MakeWindow(10, 20, 10, 10, false);
  std::vector<std::string> log;
  Record(*window, "W", log);
  // Posting to a hidden window succeeds, although the message is discarded: an error is kept for
  // bad tags and arguments.
  EXPECT_EQ(KobuHeadless_PostMouseMove(window->Tag(), 1, 2, 0), 0);
  EXPECT_EQ(KobuHeadless_PostMouseDown(window->Tag(), 0, 0, 1, 2), 0);
  EXPECT_EQ(KobuHeadless_PostMouseUp(window->Tag(), 0, 0, 1, 2), 0);
  EXPECT_EQ(KobuHeadless_PostKeyUp(window->Tag(), 0x41, 0), 0);
  EXPECT_EQ(KobuHeadless_PostClose(window->Tag()), 0);
  window->SetVisible(true);  // shown before dispatch: what was posted while hidden stays lost
  // Clears any update area so that a paint cannot enter the count, which must be 0 for lost input
  // alone.
  window->Validate(Rect{0, 0, 10, 10});
  EXPECT_EQ(KobuPlatform_ProcessMessages(), 0);
  EXPECT_TRUE(log.empty());
  // The window's corner plus the posted point: 10 + 1 and 20 + 2.
  EXPECT_EQ(ScreenCursorPos(), (Point{11, 22}));  // the pointer itself did move
}

TEST_F(MessageTest, PointerMessagesOutsideTheShapeAreDroppedButMoveTheCursor) {
  std::unique_ptr<Window> window = MakeWindow(100, 200, 10, 10);
  // The right and bottom edges are exclusive: 4,4 is inside the shape, 5,0 is not.
  Region shape(Rect{0, 0, 5, 5});
  window->SetShape(&shape);
  std::vector<std::string> log;
  Record(*window, "W", log);
  const uint32_t tag = window->Tag();

  // Inside the 10 × 10 window but outside its shape, so it is dropped. The cursor moves when the
  // message is posted, before any dispatch, here to 100 + 7, 200 + 7.
  KobuHeadless_PostMouseMove(tag, 7, 7, 0);
  EXPECT_EQ(ScreenCursorPos(), (Point{107, 207}));
  KobuHeadless_PostMouseDown(tag, 0, 0, 4, 4);
  EXPECT_EQ(ScreenCursorPos(), (Point{104, 204}));
  KobuHeadless_PostMouseUp(tag, 0, 0, 5, 0);
  // Left of the window altogether; the cursor follows to 100 - 3 = 97.
  KobuHeadless_PostMouseMove(tag, -3, 2, 0);
  EXPECT_EQ(ScreenCursorPos(), (Point{97, 202}));
  KobuHeadless_PostMouseDown(tag, 1, 0, 0, 0);
  KobuHeadless_PostKeyUp(tag, 0x20, 0);  // keys do not depend on where the pointer is

  // Two presses inside the shape and the key; the release at 5,0 and both moves are gone.
  EXPECT_EQ(KobuPlatform_ProcessMessages(), 3);
  EXPECT_EQ(log, (std::vector<std::string>{"W down 0 4,4 0", "W down 1 0,0 0", "W key 32 0"}));
}

TEST_F(MessageTest, MessagesOfADestroyedWindowAreDropped) {
  std::unique_ptr<Window> doomed = MakeWindow(0, 0, 10, 10);
  std::unique_ptr<Window> killer = MakeWindow(0, 0, 10, 10);
  std::unique_ptr<Window> survivor = MakeWindow(0, 0, 10, 10);
  std::vector<std::string> log;
  Record(*doomed, "D", log);
  Record(*survivor, "S", log);
  Record(*killer, "K", log);
  // The killer's close handler destroys the doomed window and then the killer itself.
  killer->Handlers.Close = [&] {
    log.push_back("K close");
    doomed.reset();
    // Stays last: it destroys the window whose handler is running, and with it the handler stored
    // there.
    killer.reset();
  };
  // Queued ahead of the close, so it is delivered while the window still exists. The keys posted
  // to both windows after the close find them gone.
  KobuHeadless_PostKeyUp(doomed->Tag(), 1, 0);
  KobuHeadless_PostClose(killer->Tag());
  KobuHeadless_PostKeyUp(doomed->Tag(), 2, 0);
  KobuHeadless_PostKeyUp(killer->Tag(), 3, 0);
  // Last in the queue, it proves that dispatch goes on after a window was destroyed by its own
  // handler.
  KobuHeadless_PostKeyUp(survivor->Tag(), 4, 0);
  doomed->Invalidate(Rect{0, 0, 1, 1});
  killer->Invalidate(Rect{0, 0, 1, 1});

  // Key 1, the close and key 4. The two dropped keys are not counted, and the update areas went
  // with their windows.
  EXPECT_EQ(KobuPlatform_ProcessMessages(), 3);
  EXPECT_EQ(log, (std::vector<std::string>{"D key 1 0", "K close", "S key 4 0"}));
  EXPECT_EQ(doomed, nullptr);
  EXPECT_EQ(killer, nullptr);
}

TEST_F(MessageTest, PaintHandlerMayDestroyTheNextWindowToPaint) {
  std::unique_ptr<Window> first = MakeWindow(0, 0, 10, 10);
  std::unique_ptr<Window> second = MakeWindow(0, 0, 10, 10);
  std::vector<std::string> log;
  first->Handlers.Paint = [&] {
    log.push_back("first paint");
    // The second window is already marked when it goes, so the paint pass must not hold on to it.
    // The test relies on windows being painted in the order they were made; the other way round,
    // both would count.
    second.reset();
    first->Validate(Rect{0, 0, 10, 10});
  };
  first->Invalidate(Rect{0, 0, 1, 1});
  second->Invalidate(Rect{0, 0, 1, 1});
  EXPECT_EQ(KobuPlatform_ProcessMessages(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"first paint"}));
}

TEST_F(MessageTest, MessagesPostedByAHandlerWaitForTheNextCall) {
  std::unique_ptr<Window> window = MakeWindow(0, 0, 10, 10);
  int32_t keys = 0;
  window->Handlers.KeyUp = [&](int32_t, int32_t) {
    ++keys;
    KobuHeadless_PostKeyUp(window->Tag(), 1, 0);  // would never end if dispatched at once
  };
  KobuHeadless_PostKeyUp(window->Tag(), 1, 0);
  // The message posted during this call is left in the queue, so each call handles exactly one and
  // the key count rises by one at a time.
  EXPECT_EQ(KobuPlatform_ProcessMessages(), 1);
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(KobuPlatform_ProcessMessages(), 1);
  EXPECT_EQ(keys, 2);
  // The second call left one more message queued. With the handler removed nothing posts a
  // successor, and the queue runs dry after one more call.
  window->Handlers.KeyUp = nullptr;
  EXPECT_EQ(KobuPlatform_ProcessMessages(), 1);  // reached the window, which has no handler
  EXPECT_EQ(KobuPlatform_ProcessMessages(), 0);
}

TEST_F(MessageTest, QueuedShowAndHideMessagesReachTheirHandlers) {
  // What a real backend posts when the windowing system shows or hides a window by itself.
  std::unique_ptr<Window> window = MakeWindow(0, 0, 10, 10);
  std::vector<std::string> log;
  window->Handlers.Show = [&] { log.push_back("show"); };
  window->Handlers.Hide = [&] { log.push_back("hide"); };
  Message message;
  // Goes first although the window is already visible, so the log can only match if posting order
  // is kept.
  message.Kind = MessageKind::Hide;
  PostWindowMessage(*window, message);
  // The same object is changed and posted again; the expected log holds only if the queue keeps
  // its own copy of each message.
  message.Kind = MessageKind::Show;
  PostWindowMessage(*window, message);
  EXPECT_EQ(KobuPlatform_ProcessMessages(), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"hide", "show"}));
}

TEST_F(MessageTest, CloseRequestLeavesTheWindowToItsHandler) {
  std::unique_ptr<Window> window = MakeWindow(0, 0, 10, 10);
  KobuHeadless_PostClose(window->Tag());
  // Counts as dispatched although no close handler is set. There is no default action: the window
  // stays visible and can still be found by its tag.
  EXPECT_EQ(KobuPlatform_ProcessMessages(), 1);
  EXPECT_TRUE(window->Visible());
  EXPECT_EQ(FindWindowByTag(window->Tag()), window.get());
}

TEST_F(MessageTest, PostingRefusesUnknownCanvasesAndBadArguments) {
  std::unique_ptr<Window> window = MakeWindow(0, 0, 10, 10);
  const uint32_t tag = window->Tag();
  EXPECT_EQ(KobuHeadless_PostMouseMove(0, 1, 1, 0), kFailed);
  EXPECT_EQ(KobuHeadless_PostMouseMove(tag + 500, 1, 1, 0), kFailed);
  EXPECT_EQ(KobuHeadless_PostClose(tag + 500), kFailed);
  // Valid buttons are 0 to 2, so -1 and 3 lie just outside on either side.
  for (int32_t button : {-1, 3, 100}) {
    EXPECT_EQ(KobuHeadless_PostMouseDown(tag, button, 0, 1, 1), kFailed);
    EXPECT_EQ(KobuHeadless_PostMouseUp(tag, button, 0, 1, 1), kFailed);
  }
  // Both lie just outside the 16-bit range 0 to 0xFFFF.
  for (int32_t key : {-1, 0x10000}) EXPECT_EQ(KobuHeadless_PostKeyUp(tag, key, 0), kFailed);
  // With the posted x of 30 the cursor would be at INT32_MAX + 10, which does not fit in an
  // int32_t, so the message is refused instead of wrapping.
  window->SetPosition(INT32_MAX - 20, 0);  // the cursor would land past the desktop's numbers
  // Puts the cursor at a known place, so that a refused message that still moved it would be
  // noticed.
  ASSERT_EQ(KobuHeadless_SetCursorPos(3, 4), 0);
  EXPECT_EQ(KobuHeadless_PostMouseMove(tag, 30, 0, 0), kFailed);
  EXPECT_EQ(KobuHeadless_PostMouseDown(tag, KOBU_BUTTON_LEFT, 0, 30, 0), kFailed);
  EXPECT_EQ(ScreenCursorPos(), (Point{3, 4}));  // a refused message moves nothing
  // None of the refused messages was queued.
  EXPECT_EQ(KobuPlatform_ProcessMessages(), 0);
}

}  // namespace
}  // namespace kobu
