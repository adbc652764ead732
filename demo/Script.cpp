// The scripted player of the headless run. Input is posted as a user would give it, at fixed
// frames on a frozen clock, so every run shows the same scene; after each step the player
// checks that the scene reacted, so a run that exits 0 has shown every feature working.
#include "Script.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "DemoError.h"
#include "kobuvideo/headless.h"
#include "kobuvideo/platform.h"

namespace kobu {

namespace {

// Builds a timetable of frame numbers and actions once, then replays it in a loop that sets the
// clock, runs the actions due, and lets the scene pump its messages, step and render. Steps lean
// on what earlier ones stored, such as the walkers pressed, the pointer's last place, the hit and
// figure counts and the measured menu rows, so a step cannot be moved without the steps and checks
// that read its results. An unmet expectation throws and ends the run. The interactive loop shares
// the scene and the frame period but paces itself by real time.
constexpr int32_t kVkLeft = 0x25, kVkRight = 0x27, kVkDown = 0x28, kVkEscape = 0x1B;
// Windows virtual-key codes; a letter's code is the ASCII value of its capital.
constexpr int32_t kVkA = 0x41, kVkD = 0x44, kVkP = 0x50, kVkR = 0x52, kVkV = 0x56;

TKobuPoint Centre(const Box& box) {
  return {box.X + box.Width / 2, box.Y + box.Height / 2};
}

class Player {
 public:
  // Planning in the constructor only stores the actions. They capture this and read members such
  // as walkerB_ when their frame comes, since at planning time the ids are still 0. For the same
  // reason a Player must not be copied or moved once built.
  Player(Scene& scene, const RunOptions& options) : scene_(scene), options_(options) { Plan(); }

  void Run() {
    std::filesystem::create_directories(options_.OutDir);
    RemoveOldShots();
    for (frame_ = 0; frame_ < options_.Frames; ++frame_) {
      // The clock comes first, so that the actions, the messages and the drawing of one frame
      // share one time.
      Check(KobuHeadless_SetClock(Tick(), Second()), "KobuHeadless_SetClock");
      if (frame_ == options_.Frames - 1) Key(kVkEscape, 0);  // the player leaves
      // Steps due on the same frame run in the order they were planned. They run before this
      // frame's Render, so a shot planned for frame 12 saves what frame 11 drew, and the effect of
      // posted input can be checked on a later frame at the earliest. Steps at or past
      // options.Frames do not run.
      for (const Step& step : steps_)
        if (step.Frame == frame_) step.Action();
      scene_.Pump();
      scene_.Step();
      scene_.Render();
      // Taken before the quit test, so that a message box raised on the leaving frame still fails
      // the run.
      TakeMessageBoxes();
      if (scene_.QuitRequested()) break;
    }
    if (!scene_.QuitRequested()) throw DemoError("Escape did not reach the scene");
    Shot("final");
    // The break skips the loop's increment, so frame_ is still the index of the last frame played:
    // leaving on frame 119 prints 120.
    std::printf("kobu-demo: %d frames played; screenshots are in %s\n", frame_ + 1, options_.OutDir.c_str());
  }

 private:
  struct Step {
    int Frame;
    std::function<void()> Action;
  };

  void At(int frame, std::function<void()> action) { steps_.push_back({frame, std::move(action)}); }

  void Plan() {
    At(12, [this] { Shot("meadow"); });
    At(15, [this] { PressFigure(KOBU_BUTTON_LEFT, walkerA_); });
    At(22, [this] {
      ExpectHit("left press");
      Shot("figure-hint");
    });
    At(30, [this] { PressFigure(KOBU_BUTTON_RIGHT, walkerB_); });
    At(32, [this] {
      FindMenuRows();
      PointAtMenuRow(kMarkRow);
    });
    At(34, [this] { Shot("menu"); });
    // Clicks where PointAtMenuRow left the pointer four frames earlier; a step in between that
    // moves the pointer would choose something else.
    At(36, [this] { Click(pointer_); });
    At(38, [this] { ExpectMarked(walkerB_); });
    for (int i = 0; i < 3; ++i) At(40 + 3 * i, [this] { Key(kVkRight, 0); });
    for (int i = 0; i < 2; ++i) At(49 + 3 * i, [this] { Key(kVkDown, 0); });
    At(58, [this] {
      ExpectScrolled();
      Shot("scrolled-marked");
    });
    At(60, [this] { Move(Centre(layout::kWatchArea)); });
    At(62, [this] { Move({Centre(layout::kWatchArea).X + 6, Centre(layout::kWatchArea).Y + 4}); });
    At(66, [this] {
      Expect(scene_.Counts().HotAreaOver > 0, "the hot area reported no hovering");
      Shot("hot-area");
    });
    At(68, [this] { Move(Centre(layout::kAddButton)); });
    // Press and release are posted six frames apart, so that the shot at 79 catches the button
    // held down.
    At(74, [this] {
      Post(KobuHeadless_PostMouseDown(Canvas(), KOBU_BUTTON_LEFT, KOBU_LEFT, pointer_.X, pointer_.Y));
    });
    At(79, [this] { Shot("button-pressed"); });
    At(80, [this] { Post(KobuHeadless_PostMouseUp(Canvas(), KOBU_BUTTON_LEFT, 0, pointer_.X, pointer_.Y)); });
    At(86, [this] {
      ExpectAdded();
      Shot("walkers-added");
    });
    // Pause, then show the redrawn areas: with the figures standing still, the frame after
    // the pointer reaches the hot area repaints only the label that reports it.
    At(90, [this] { Move(Centre(layout::kPauseToggle)); });
    At(91, [this] {
      Post(KobuHeadless_PostMouseDown(Canvas(), KOBU_BUTTON_LEFT, KOBU_LEFT, pointer_.X, pointer_.Y));
    });
    At(93, [this] { Post(KobuHeadless_PostMouseUp(Canvas(), KOBU_BUTTON_LEFT, 0, pointer_.X, pointer_.Y)); });
    At(96, [this] {
      Expect(scene_.Paused(), "the toggle did not pause the figures");
      Key(kVkV, KOBU_CTRL | KOBU_ALT);
    });
    At(100, [this] { Key(kVkD, KOBU_CTRL | KOBU_ALT); });
    At(102, [this] { Move(Centre(layout::kWatchArea)); });
    // Saves the picture drawn on frame 102, the one on which the move was pumped; a later shot
    // would show a later redraw.
    At(103, [this] { Shot("redrawn-areas"); });
    At(105, [this] { Key(kVkD, KOBU_CTRL | KOBU_ALT); });
    At(106, [this] { Key(kVkR, KOBU_CTRL | KOBU_ALT); });
    At(110, [this] { Shot("paused-version"); });
    PlanLongRun();
  }

  // Moments for runs longer than the default test's 120 frames.
  void PlanLongRun() {
    At(130, [this] { Key(kVkP, 0); });
    At(134, [this] { Expect(!scene_.Paused(), "P did not wake the figures"); });
    At(140, [this] { PressFigure(KOBU_BUTTON_RIGHT, walkerC_); });
    At(142, [this] {
      FindMenuRows();
      PointAtMenuRow(kRemoveRow);
    });
    At(144, [this] { Shot("menu-remove"); });
    At(146, [this] {
      // Counted just before the click, because ExpectRemoved compares against it two frames later;
      // nothing else may add or remove figures in between.
      figuresBefore_ = scene_.Figures().size();
      Click(pointer_);
    });
    At(148, [this] { ExpectRemoved(); });
    for (int i = 0; i < 3; ++i) At(150 + 3 * i, [this] { Key(kVkLeft, 0); });
    At(165, [this] { Key(kVkA, 0); });
    At(172, [this] { Shot("walkers-joined"); });
    At(215, [this] { Shot("frame-rate-line"); });
  }

  uint32_t Tick() const { return kScriptStartTick + static_cast<uint32_t>(frame_) * kScriptTickStep; }
  // Whole seconds of the script's ticks added to the starting second, wrapped at midnight. Frame
  // 25 has tick 2000, 1000 past the start, which gives 43205 + 1 = 43206, or 12:00:06.
  int32_t Second() const {
    return (kScriptStartSecond + static_cast<int32_t>((Tick() - kScriptStartTick) / 1000)) % 86400;
  }
  KobuCanvas Canvas() const { return scene_.Canvas(); }

  void Post(int32_t result) { Check(result, "posting input"); }

  void Move(TKobuPoint p) {
    pointer_ = p;
    Post(KobuHeadless_PostMouseMove(Canvas(), p.X, p.Y, 0));
  }

  void Click(TKobuPoint p) {
    Move(p);
    Post(KobuHeadless_PostMouseDown(Canvas(), KOBU_BUTTON_LEFT, KOBU_LEFT, p.X, p.Y));
    Post(KobuHeadless_PostMouseUp(Canvas(), KOBU_BUTTON_LEFT, 0, p.X, p.Y));
  }

  // Posts the release alone, with no key-down before it; modifiers travel as bits in shift.
  void Key(int32_t key, int32_t shift) { Post(KobuHeadless_PostKeyUp(Canvas(), key, shift)); }

  // Presses and releases on a walker and leaves its id in chosen, which is one of the walker
  // members, for later checks. The hit count is noted before the press, so that ExpectHit can tell
  // this hit from earlier ones.
  void PressFigure(int32_t button, int32_t& chosen) {
    const std::optional<Figure> figure =
        scene_.LoneFigure(FigureKind::Walker, {walkerA_, walkerB_, walkerC_});
    if (!figure) throw DemoError("no walker stands alone in the view");
    chosen = figure->Object;
    hitsBefore_ = scene_.Counts().FigureHits;
    const TKobuPoint p = scene_.BodyPoint(*figure);
    Move(p);
    const int32_t held = button == KOBU_BUTTON_LEFT ? KOBU_LEFT : KOBU_RIGHT;
    Post(KobuHeadless_PostMouseDown(Canvas(), button, held, p.X, p.Y));
    Post(KobuHeadless_PostMouseUp(Canvas(), button, 0, p.X, p.Y));
  }

  // Walks the pointer down the open menu, one pixel and one frame at a time, and notes where
  // the window shows the item cursor: the first choosable row ("Mark") and where the next,
  // disabled one ("Unmark") begins give the rows' pitch.
  void FindMenuRows() {
    Expect(scene_.MenuPopup() != 0, "the right press opened no menu");
    const TKobuPoint menu = scene_.MenuPosition();
    const int32_t x = layout::kView.X + menu.X + 40, top = layout::kView.Y + menu.Y;
    int32_t markTop = -1, markEnd = -1;
    // The whole scan happens within one script frame: it pumps and renders but neither steps the
    // scene nor advances the clock. It gives up after 120 pixels, and markEnd is then still -1,
    // which fails the check below.
    for (int32_t y = top; y < top + 120 && markEnd < 0; ++y) {
      Move({x, y});
      scene_.Pump();
      scene_.Render();
      KobuWindowState window{};
      Check(KobuHeadless_GetWindow(Canvas(), &window), "KobuHeadless_GetWindow");
      const bool onItem = window.Cursor == crHandPoint;
      if (onItem && markTop < 0) markTop = y;
      if (!onItem && markTop >= 0) markEnd = y;
    }
    Expect(markTop >= 0 && markEnd > markTop, "the menu showed no item cursor over its rows");
    menuMarkTop_ = markTop;
    menuPitch_ = markEnd - markTop;
    menuX_ = x;
  }

  // Rows count from 1 at the title. Only the distance from Mark matters, so a change to the menu's
  // items has to be matched here.
  static constexpr int kMarkRow = 2, kRemoveRow = 6;  // title, Mark, Unmark, Show hint, rule, Remove

  // Aims at the middle of a row, taking each row, the rule included, to be as high as Mark's. With
  // Mark's top at 70 and a pitch of 18, Mark is pressed at 70 + 9 = 79 and Remove at 70 + 4 * 18 +
  // 9 = 151.
  void PointAtMenuRow(int row) {
    Move({menuX_, menuMarkTop_ + (row - kMarkRow) * menuPitch_ + menuPitch_ / 2});
  }

  void Expect(bool condition, const std::string& what) {
    if (!condition) throw DemoError(what + " (frame " + std::to_string(frame_) + ")");
  }

  void ExpectHit(const std::string& press) {
    Expect(scene_.Counts().FigureHits > hitsBefore_, "the " + press + " on a walker did not hit it");
  }

  void ExpectMarked(int32_t object) {
    Expect(scene_.Counts().MenuChoices > 0, "choosing Mark reached no menu callback");
    Expect(scene_.Counts().MenuCloses > 0 && scene_.MenuPopup() == 0,
           "the menu did not close after the choice");
    for (const Figure& figure : scene_.Figures())
      if (figure.Object == object) Expect(figure.Marked, "the chosen walker is not marked");
  }

  void ExpectScrolled() {
    const TKobuPoint offset = scene_.WorkspaceOffset();
    // The factors match the three Right and two Down keys that Plan posts before this check.
    Expect(offset.X == 3 * layout::kScrollStep && offset.Y == 2 * layout::kScrollStep,
           "the arrow keys did not scroll the workspace");
  }

  void ExpectAdded() {
    Expect(scene_.Counts().HotAreaGone > 0, "leaving the hot area was not reported");
    // Exactly one: a press reported twice fails as surely as one not reported.
    Expect(scene_.Counts().ButtonClicks == 1, "the button did not report one click");
  }

  void ExpectRemoved() {
    Expect(scene_.Figures().size() + 1 == figuresBefore_, "choosing Remove did not remove the walker");
  }

  void Shot(const std::string& name) {
    char number[16];
    // Numbering starts at 01 and follows the order of saving. RemoveOldShots recognises two digits
    // only, so the script must stay below 100 shots.
    std::snprintf(number, sizeof number, "%02d-", ++shots_);
    const std::string path = (std::filesystem::path(options_.OutDir) / (number + name + ".png")).string();
    Check(KobuHeadless_SavePng(Canvas(), path.c_str()), "KobuHeadless_SavePng(" + path + ")");
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
  }

  // Screenshots of an earlier run ("NN-name.png") would be taken for this run's.
  void RemoveOldShots() {
    for (const auto& entry : std::filesystem::directory_iterator(options_.OutDir)) {
      const std::string name = entry.path().filename().string();
      // "NN-" and ".png" take 7 characters, so a longer name has at least one in between. The
      // length is tested first because the next tests index the first three characters.
      const bool shot = name.size() > 7 && std::isdigit(static_cast<unsigned char>(name[0])) &&
                        std::isdigit(static_cast<unsigned char>(name[1])) && name[2] == '-' &&
                        entry.path().extension() == ".png";
      if (shot && entry.is_regular_file()) std::filesystem::remove(entry.path());
    }
  }

  // A message box means the engine failed inside its own message handling.
  void TakeMessageBoxes() {
    // With no buffer the call only asks for the count; the texts are fetched when there is
    // something to report.
    const int32_t count = Check(KobuHeadless_TakeMessageBoxes(nullptr, 0), "KobuHeadless_TakeMessageBoxes");
    if (count == 0) return;
    std::vector<char> text(4096);
    Check(KobuHeadless_TakeMessageBoxes(text.data(), static_cast<int32_t>(text.size())),
          "KobuHeadless_TakeMessageBoxes");
    throw DemoError("the engine showed a message box: " + std::string(text.data()));
  }

  Scene& scene_;
  // Held by reference, like the scene, so both must outlive the player.
  const RunOptions& options_;
  std::vector<Step> steps_;
  int frame_ = 0;
  int shots_ = 0;
  TKobuPoint pointer_{0, 0};
  int32_t walkerA_ = 0, walkerB_ = 0, walkerC_ = 0;
  int hitsBefore_ = 0;
  size_t figuresBefore_ = 0;
  int32_t menuMarkTop_ = 0, menuPitch_ = 0, menuX_ = 0;
};

}  // namespace

void RunScripted(Scene& scene, const RunOptions& options) {
  Player player(scene, options);
  player.Run();
}

void RunInteractive(Scene& scene, const RunOptions& options) {
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::milliseconds(kScriptTickStep);
  scene.Greet();
  auto next = Clock::now();
  for (int frame = 0; !scene.QuitRequested(); ++frame) {
    // The default of 300 frames does not end an interactive run; only a count that was given does.
    if (options.FramesGiven && frame >= options.Frames) break;
    scene.Pump();
    scene.Step();
    scene.Render();
    // Advancing the deadline by a fixed period, rather than sleeping for one, takes the frame's
    // own working time out of the wait and keeps small delays from adding up.
    next += period;
    std::this_thread::sleep_until(next);
    // Up to 200 ms behind, the sleeps return at once and the lost frames are made up; beyond that
    // the schedule restarts from now.
    if (Clock::now() > next + period * 5) next = Clock::now();  // do not race to catch up after a stall
  }
}

}  // namespace kobu
