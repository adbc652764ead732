// Seeded random scenes of everything a host puts on a canvas, driven through the exports and
// the headless backend: objects (created, moved, re-framed, re-layered, killed, stamped),
// controls of every kind on the frame picture and over the view, popup menus, hints, markers,
// floating text, scrolls, properties calls with and without a rebuild, an archive switch, a
// second canvas, and the pointer moving and pressing; the host's callbacks make changes too.
// Whenever the current canvas's window has settled (three frames in a row show the same
// window), a Ctrl+Alt+R redraw must show that window too, and the frame after it as well.
// Left out where the two differ by design: the controls over the view (frames of changes
// paint what changes in the view over them), the buttons (a full redraw steps their strips),
// and a canvas whose archive another canvas switched since its last full redraw.
// KOBU_REDRAW_SEED=<n> runs that scene alone, KOBU_REDRAW_SEEDS=<n> the first n, and
// KOBU_REDRAW_LOG=1 names every operation of the canvas since its start in a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <string>

#include "renderer/SceneModel.h"
#include "renderer/ScenePictures.h"

namespace kobu::model {
namespace {

constexpr int32_t kWidth = 150, kHeight = 100;
constexpr int32_t kViewLeft = 6, kViewTop = 4, kViewWidth = 90, kViewHeight = 70;

struct Slot {
  int32_t X = 0, Y = 0;      // 30 x 20, apart from every other slot
  int32_t Control = 0;       // id shown here, or 0
  std::vector<int32_t> Ids;  // the control's row and those of a button's strip and hot area
  bool Over(const TestRect& v) const {
    return X < v.Right && v.Left < X + 30 && Y < v.Bottom && v.Top < Y + 20;
  }
};

class Scene;
// Callbacks change the scene too, in the middle of the engine's work: each one armed does
// one operation on the scene it was armed for.
Scene* g_armedScene = nullptr;
// The archive open now, and the scenes that have not redrawn whole since another canvas
// opened one: a full redraw reads every picture from the new atlas, frames of changes only
// what they redraw.
std::string g_openArchive;
std::set<Scene*> g_stale;
std::vector<Scene*> g_scenes;
int g_armed = 0;
int g_fired = 0;
void ArmedOperation(const char* where);

void KOBU_CALL BusyHandler(KobuCanvas, int32_t, int32_t, const int32_t*, int32_t) {
  ArmedOperation("hot area");
}
void KOBU_CALL BusyClick(KobuCanvas, int32_t, int32_t) {
  ArmedOperation("click");
}
int32_t KOBU_CALL ClosingChoice(KobuCanvas, int32_t, int32_t item, int32_t, int32_t, int32_t, int32_t,
                                int32_t) {
  ArmedOperation("choice");
  return item % 2;
}
void KOBU_CALL BusyPointer(KobuCanvas, int32_t, int32_t, int32_t, int32_t, void*) {
  ArmedOperation("pointer");
}

class Scene {
 public:
  Scene(const std::string& archive, const std::string& other, uint32_t seed)
      : archive_(archive), other_(other), rng_(seed) {
    for (int32_t x : {100, 120}) {
      for (int32_t y = 2; y + 20 <= kHeight; y += 24) slots_.push_back(Slot{x, y, 0, {}});
    }
    for (int32_t x = 2; x + 30 <= 96; x += 34) slots_.push_back(Slot{x, 78, 0, {}});
    for (int32_t x : {10, 50}) slots_.push_back(Slot{x, 20, 0, {}});  // over the view
  }

  KobuCanvas Start(int32_t left) {
    TCanvasProperties record = CanvasRecord(archive_, "FRAME", "TILE", kWidth, kHeight, kViewLeft, kViewTop,
                                            kViewWidth, kViewHeight);
    record.Flags |= cpWorkspaceSize | cpTile | cpTextBox | cpCallbacks;
    record.Left = left;
    record.WorkspaceWidth = 220;
    record.WorkspaceHeight = 160;
    record.TextBox = TTextBox{4, 40, 70, 16, 0, 0x0000C0, 0x202020};
    record.OnPointer = BusyPointer;
    canvas_ = CreateCanvasOrFail(record);
    left_ = base_ = left;
    view_ = TestRect{kViewLeft, kViewTop, kViewLeft + kViewWidth, kViewTop + kViewHeight};
    EXPECT_EQ(Kobu_CanvasSetState(canvas_, csShow), 0);
    return canvas_;
  }

  KobuCanvas Canvas() const { return canvas_; }

  void RandomOperation() {
    const int roll = Pick(0, 99);
    if (objects_.empty() || roll < 16) return CreateObject();
    if (roll < 22) return KillObject();
    if (roll < 32) return ChangeObject(ocFrame, Pick(0, 4));
    if (roll < 44) return MoveObject();
    if (roll < 48) return ChangeObject(ocLayer, Pick(0, 16));
    if (roll < 51) return Stamp();
    if (roll < 55) return Hint();
    if (roll < 58) return ChangeObject(ocMarker, -1);
    if (roll < 62) return CreateControl();
    if (roll < 65) return KillControl();
    if (roll < 69) return SetControl();
    if (roll < 72) return Menu();
    if (roll < 74) return KillMenu();
    if (roll < 77) return FloatingText();
    if (roll < 80) return Scroll();
    if (roll < 86) return Pointer();
    if (roll < 91) return Press();
    if (roll < 95) return Properties();
    if (roll < 97) return Window();
    Note("nothing");
  }

  // Where a full redraw may show something else: the controls over the view, which frames
  // of changes paint over, and the buttons, whose strips a full redraw steps (a button at rest
  // goes back to its first frame, where the pointer left the window without a move off it).
  std::vector<TestRect> Excused() const {
    std::vector<TestRect> rects;
    for (const Slot& s : slots_) {
      if (s.Over(view_) || s.Ids.size() == 3) rects.push_back(TestRect{s.X, s.Y, s.X + 30, s.Y + 20});
    }
    return rects;
  }

  void Mark(const char* where) { Note(std::string("in ") + where + ":"); }
  const std::string& AllLog() const { return all_; }
  std::string TakeLog() {
    std::string log;
    log.swap(log_);
    return log;
  }

 private:
  int32_t Pick(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(rng_); }
  bool Chance(int percent) { return Pick(0, 99) < percent; }
  void Note(const std::string& what) {
    log_ += what + "; ";
    if (std::getenv("KOBU_REDRAW_LOG")) all_ += what + "; ";
  }

  int32_t AnyObject() {
    return objects_[static_cast<size_t>(Pick(0, static_cast<int32_t>(objects_.size()) - 1))];
  }

  void CreateObject() {
    const StripInfo& strip = SceneStrips()[Pick(0, static_cast<int32_t>(SceneStrips().size()) - 1)];
    const TObjectInfo info =
        ObjectRecord(strip.Id.c_str(), Pick(-6, 120), Pick(-6, 90), strip.FrameWidth, strip.Height,
                     Pick(0, 16), Chance(50) ? 0 : Pick(-4, 12), Pick(0, strip.Frames - 1));
    const int32_t n = Kobu_ObjectCreate(canvas_, &info);
    ASSERT_GE(n, 1);
    objects_.push_back(n);
    Note("create " + std::to_string(n) + " " + strip.Id + " at " + std::to_string(info.X) + "," +
         std::to_string(info.Y) + " layer " + std::to_string(info.Layer));
  }
  void KillObject() {
    const int32_t n = AnyObject();
    ASSERT_EQ(Kobu_ObjectKill(canvas_, n), 0);
    objects_.erase(std::find(objects_.begin(), objects_.end(), n));
    Note("kill " + std::to_string(n));
  }
  void ChangeObject(int32_t request, intptr_t value) {
    const int32_t n = AnyObject();
    ASSERT_EQ(Kobu_ObjectChange(canvas_, n, request, value), 0);
    Note("change " + std::to_string(n) + " request " + std::to_string(request) + " " + std::to_string(value));
  }
  void MoveObject() {
    const int32_t x = Pick(0, 120), y = Pick(0, 90);
    ChangeObject(ocMove, Packed(x, y));
    Note("to " + std::to_string(x) + "," + std::to_string(y));
  }
  void Stamp() {
    TObjectInfo info = ObjectRecord("STAMP", Pick(-3, 120), Pick(-3, 90), 7, 7);
    info.Flags = ofStamp;
    ASSERT_EQ(Kobu_ObjectCreate(canvas_, &info), 0);
    Note("stamp at " + std::to_string(info.X) + "," + std::to_string(info.Y));
  }
  void Hint() {
    static const char* const texts[] = {"", "hint", "a longer hint"};
    const char* text = texts[Pick(0, 2)];
    const int32_t n = AnyObject();
    const int32_t result = Kobu_ObjectChange(canvas_, n, ocHint, reinterpret_cast<intptr_t>(text));
    ASSERT_TRUE(result == 0 || result == errFailed);  // errFailed: every popup row in use
    Note("hint " + std::to_string(n) + " '" + text + "'");
  }

  void CreateControl() {
    std::vector<size_t> free;
    for (size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].Control == 0) free.push_back(i);
    if (free.empty()) return;
    Slot& slot = slots_[free[static_cast<size_t>(Pick(0, static_cast<int32_t>(free.size()) - 1))]];
    TControlInfo info{};
    info.X = slot.X + Pick(0, 4);
    info.Y = slot.Y + Pick(0, 4);
    info.Kind = Pick(1, 4);
    static const char* const labels[] = {"Ok", "ab", "Go"};
    switch (info.Kind) {
      case ckAnimButton:
        info.ImageId = "GEM";  // three frames of 5 x 9
        info.Width = 5;
        info.Height = 9;
        info.u1.HoverFrames = Pick(1, 2);
        info.u2.OnClick = BusyClick;
        break;
      case ckFrameStrip:
        info.ImageId = Chance(50) ? "WALK" : "BLOCK";
        info.Width = info.ImageId[0] == 'W' ? 8 : 10;
        info.Height = info.ImageId[0] == 'W' ? 6 : 10;
        info.Frame = Pick(0, 1);
        break;
      case ckTextLabel:
        info.u1.Text = labels[Pick(0, 2)];
        info.TextColour = 0x102030;
        break;
      default:
        info.ImageId = Chance(50) ? "BAR" : nullptr;
        info.Width = 12;
        info.Height = Chance(50) ? 4 : 12;
        info.u1.Handler = Chance(70) ? BusyHandler : nullptr;
        break;
    }
    const int32_t id = Kobu_ControlCreate(canvas_, &info);
    if (id == errBadControl || id == errNoFreeControl) return;  // the table is used up
    ASSERT_GE(id, 1);
    ASSERT_LE(id, 128);
    slot.Control = id;
    // Rows go lowest free first: the button's, then its strip's and its hot area's.
    for (int rows = info.Kind == ckAnimButton ? 3 : 1; rows > 0; --rows) {
      int32_t row = 1;
      while (usedIds_.count(row) != 0) ++row;
      usedIds_.insert(row);
      slot.Ids.push_back(row);
    }
    EXPECT_EQ(slot.Ids.front(), id);
    Note("control " + std::to_string(id) + " kind " + std::to_string(info.Kind) + " at " +
         std::to_string(info.X) + "," + std::to_string(info.Y));
  }
  Slot* AnyControl() {
    std::vector<Slot*> used;
    for (Slot& s : slots_)
      if (s.Control != 0) used.push_back(&s);
    if (used.empty()) return nullptr;
    return used[static_cast<size_t>(Pick(0, static_cast<int32_t>(used.size()) - 1))];
  }
  void KillControl() {
    Slot* slot = AnyControl();
    if (slot == nullptr) return;
    // A button takes its strip and hot area along.
    ASSERT_EQ(Kobu_ControlKill(canvas_, slot->Control), 0);
    for (const int32_t id : slot->Ids) usedIds_.erase(id);
    Note("kill control " + std::to_string(slot->Control));
    slot->Control = 0;
    slot->Ids.clear();
  }
  void SetControl() {
    Slot* slot = AnyControl();
    if (slot == nullptr) return;
    static const char* const texts[] = {"No", "xy", "Hi"};
    const char* text = texts[Pick(0, 2)];
    const int32_t frame = Pick(0, 2);
    // One of the two is refused by the control's kind.
    Kobu_ControlSetState(canvas_, slot->Control, csFrame, frame);
    Kobu_ControlSetState(canvas_, slot->Control, csText, reinterpret_cast<intptr_t>(text));
    Note("set control " + std::to_string(slot->Control));
  }

  void Menu() {
    static const char* const texts[] = {"One", "Two", "", "Three"};
    TPopupItem items[4]{};
    for (int i = 0; i < 4; ++i) {
      items[i].Id = i + 1;
      items[i].Text = texts[i];
      items[i].Present = Chance(80) ? 1 : 0;
      items[i].Separator = i == 2;
      items[i].Checked = Chance(30);
      items[i].Disabled = Chance(20);
    }
    items[0].Present = 1;
    TPopupInfo info{Pick(-10, 80), Pick(-10, 60), items, 4, ClosingChoice, 0};
    const int32_t p = Kobu_PopupCreate(canvas_, &info);
    ASSERT_TRUE((p >= 1 && p <= 8) || p == errBadPopupSlot) << p;
    Note("menu " + std::to_string(p) + " at " + std::to_string(info.X) + "," + std::to_string(info.Y));
  }
  void KillMenu() {
    const int32_t p = Pick(1, 8);
    const int32_t result = Kobu_PopupKill(canvas_, p);
    if (result == 0) Note("kill menu " + std::to_string(p));
  }
  void FloatingText() {
    static const char* const texts[] = {"Hello", "Floating line", "x"};
    const char* text = texts[Pick(0, 2)];
    ASSERT_EQ(Kobu_DisplayFloatingText(canvas_, text, static_cast<int32_t>(std::string(text).size())), 0);
    Note(std::string("text ") + text);
  }
  void Scroll() {
    const int32_t x = Pick(-8, 140), y = Pick(-8, 100);
    ASSERT_EQ(Kobu_WorkspaceSetOffset(canvas_, x, y), 0);
    Note("scroll " + std::to_string(x) + "," + std::to_string(y));
  }
  void Pointer() {
    int32_t x = Pick(-5, kWidth + 5), y = Pick(-5, kHeight + 5);
    if (const Slot* slot = AnyControl(); slot != nullptr && Chance(60)) {
      x = slot->X + Pick(0, 16);  // over the control, most of the time
      y = slot->Y + Pick(0, 12);
    }
    if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) {
      KobuHeadless_PostMouseMove(canvas_, x, y, 0);
    } else {
      KobuHeadless_SetCursorPos(left_ + x, top_ + y);
    }
    Note("pointer " + std::to_string(x) + "," + std::to_string(y));
  }
  void Press() {
    int32_t x = Pick(0, kWidth - 1), y = Pick(0, kHeight - 1);
    if (Chance(50)) {
      x = view_.Left + Pick(0, 50);  // over a menu, now and then
      y = view_.Top + Pick(0, 40);
    }
    const int32_t button = Pick(0, 1);
    KobuHeadless_PostMouseMove(canvas_, x, y, 0);
    KobuHeadless_PostMouseDown(canvas_, button, 0, x, y);
    if (Chance(70)) KobuHeadless_PostMouseUp(canvas_, button, 0, x, y);
    Note("press " + std::to_string(x) + "," + std::to_string(y));
  }
  void Window() {
    if (Chance(50)) {
      ASSERT_EQ(KobuHeadless_Expose(canvas_, Pick(-5, 100), Pick(-5, 60), Pick(0, 160), Pick(0, 110)), 0);
      Note("expose");
    } else {
      ASSERT_EQ(Kobu_CanvasSetState(canvas_, csHide), 0);
      ASSERT_EQ(Kobu_CanvasSetState(canvas_, csShow), 0);
      Note("hide and show");
    }
  }
  void Properties() {
    TCanvasProperties record{};
    const int kind = Pick(0, 11);
    std::vector<TKobuPoint> points;
    TPolygonRef polygon{};
    static const char* const frames[] = {"FRAME", "FRAME2"};
    static const char* const tiles[] = {"TILE", "WIDE"};
    record.FrameImageId = frames[Pick(0, 1)];
    record.BackgroundImageId = tiles[Pick(0, 1)];
    record.ArchivePath = Chance(50) ? archive_.c_str() : other_.c_str();
    record.TextBox = TTextBox{Pick(0, 30), Pick(0, 50), 70, 16, 0, 0x00C000, 0x000040};
    record.PopupDisabledColour = 0x808080;
    record.PopupLightColour = 0xF0E0D0;
    record.PopupDarkColour = 0x203040;
    if (kind == 1) record.Flags = cpFramePicture;
    if (kind == 2) record.Flags = cpBackgroundPicture;
    if (kind == 3) record.Flags = cpArchive;
    if (kind == 4) record.Flags = cpTextBox | cpPopupColours;
    if (kind == 5) record.Flags = cpFramePicture | cpBackgroundPicture;
    if (kind == 6 || kind == 7) {
      record.ViewWidth = Pick(20, 100);
      record.ViewHeight = Pick(20, 80);
      record.ViewLeft = Pick(0, kWidth - record.ViewWidth);
      record.ViewTop = Pick(0, kHeight - record.ViewHeight);
      record.Flags = kind == 6 ? cpViewOrigin | cpViewSize : Chance(50) ? cpViewOrigin : cpViewSize;
      if (record.Flags & cpViewOrigin)
        view_ = TestRect{record.ViewLeft, record.ViewTop, view_.Right - view_.Left + record.ViewLeft,
                         view_.Bottom - view_.Top + record.ViewTop};
      if (record.Flags & cpViewSize)
        view_ = TestRect{view_.Left, view_.Top, view_.Left + record.ViewWidth, view_.Top + record.ViewHeight};
    }
    if (kind == 8) {
      for (int corner = Pick(3, 6); corner > 0; --corner)
        points.push_back(
            TKobuPoint{Pick(view_.Left - 6, view_.Right + 6), Pick(view_.Top - 6, view_.Bottom + 6)});
      polygon = TPolygonRef{static_cast<int32_t>(points.size()), points.data()};
      record.ViewPolygonCount = 1;
      record.ViewPolygons = &polygon;
      record.Flags = cpViewPolygons;
    }
    if (kind == 9) {
      record.Width = Pick(110, 170);
      record.Height = Pick(80, 110);
      record.Flags = cpSize;
    }
    if (kind == 10) {
      record.Left = left_ = base_ + Pick(0, 20);
      record.Top = top_ = Pick(0, 20);
      record.Flags = cpPosition;
    }
    if (kind == 11) {
      record.WorkspaceWidth = Pick(60, 260);
      record.WorkspaceHeight = Pick(50, 200);
      record.Flags = cpWorkspaceSize;
    }
    if (Chance(40)) record.Flags |= cpRebuild;
    ASSERT_EQ(Kobu_CanvasSetProperties(canvas_, &record), 0) << kind;
    g_stale.erase(this);
    if ((record.Flags & cpArchive) && g_openArchive != record.ArchivePath) {
      g_openArchive = record.ArchivePath;
      for (Scene* other : g_scenes)
        if (other != this) g_stale.insert(other);
    }
    Note("properties " + std::to_string(record.Flags));
  }

  std::string archive_, other_;
  std::mt19937 rng_;
  KobuCanvas canvas_ = 0;
  int32_t left_ = 0, top_ = 0, base_ = 0;
  TestRect view_;
  std::vector<int32_t> objects_;
  std::vector<Slot> slots_;
  std::set<int32_t> usedIds_;
  std::string log_, all_;
};

void ArmedOperation(const char* where) {
  if (g_armed == 0 || g_armedScene == nullptr) return;
  --g_armed;
  ++g_fired;
  g_armedScene->Mark(where);
  g_armedScene->RandomOperation();
}

// The two windows are the same but where a rectangle excuses them.
::testing::AssertionResult SameBut(const WindowPixels& a, const WindowPixels& b,
                                   const std::vector<TestRect>& excused) {
  if (a.Width != b.Width || a.Height != b.Height) return ::testing::AssertionFailure() << "sizes differ";
  int differing = 0;
  std::ostringstream out;
  for (int32_t y = 0; y < a.Height; ++y) {
    for (int32_t x = 0; x < a.Width; ++x) {
      if (a.At(x, y) == b.At(x, y)) continue;
      const bool skip = std::any_of(excused.begin(), excused.end(), [&](const TestRect& r) {
        return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
      });
      if (skip) continue;
      if (differing++ < 8)
        out << " (" << x << "," << y << ") " << std::hex << a.At(x, y) << " then " << b.At(x, y) << std::dec
            << ";";
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels differ:" << out.str();
}

std::vector<uint32_t> Seeds() {
  if (const char* one = std::getenv("KOBU_REDRAW_SEED"))
    return {static_cast<uint32_t>(std::strtoul(one, nullptr, 10))};
  std::vector<uint32_t> seeds;
  const uint32_t count =
      std::getenv("KOBU_REDRAW_SEEDS") ? std::strtoul(std::getenv("KOBU_REDRAW_SEEDS"), nullptr, 10) : 32;
  for (uint32_t s = 1; s <= count; ++s) seeds.push_back(s);
  return seeds;
}

class FullRedrawScenes : public ::testing::Test {
 protected:
  void SetUp() override { StartHeadlessEngine(); }
  void TearDown() override { KillAllCanvases(); }
};

void Pump() {
  KobuPlatform_ProcessMessages();
  ASSERT_EQ(Kobu_Update(), 0);
}

TEST_F(FullRedrawScenes, ASettledWindowIsWhatAFullRedrawShows) {
  TestArchive one("redraw_scenes"), two("redraw_scenes_other");
  AddScenePictures(one, kWidth, kHeight);
  one.Add("FRAME2", kWidth, kHeight, Pattern(kWidth, kHeight, 77));
  // The second archive holds the same ids with other pictures of the same sizes.
  two.Add("FRAME", kWidth, kHeight, Pattern(kWidth, kHeight, 91));
  two.Add("FRAME2", kWidth, kHeight, Pattern(kWidth, kHeight, 92));
  two.Add("TILE", 13, 7, Pattern(13, 7, 93));
  two.Add("WIDE", 70, 9, Pattern(70, 9, 94));
  two.Add("STAMP", 7, 7, OwnMaskStrip(StripInfo{"STAMP", 7, 7, 1}, 95));
  uint32_t salt = 200;
  for (const StripInfo& strip : SceneStrips()) {
    two.Add(strip.Id, strip.FrameWidth * strip.Frames, strip.Height, OwnMaskStrip(strip, salt));
    salt += 10;
  }
  const std::string base = one.Write();
  const std::string other = two.Write();
  int compared = 0;
  for (const uint32_t seed : Seeds()) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " (rerun with KOBU_REDRAW_SEED=" + std::to_string(seed) +
                 ")");
    std::mt19937 rng(seed);
    uint32_t tick = 1000;
    KobuHeadless_SetClock(tick, 0);
    ASSERT_EQ(Kobu_Initialize(), 0);
    Scene first(base, other, seed), second(base, other, seed * 7919u + 1);
    first.Start(0);
    if (seed % 2 == 0) second.Start(200);
    Scene* scenes[2] = {&first, seed % 2 == 0 ? &second : nullptr};
    g_openArchive = base;
    g_stale.clear();
    g_scenes = {&first};
    if (scenes[1] != nullptr) g_scenes.push_back(&second);
    ASSERT_EQ(Kobu_CanvasSwitch(first.Canvas()), 0);
    std::string log;
    for (int round = 0; round < 60; ++round) {
      Scene* scene = scenes[scenes[1] != nullptr && rng() % 4 == 0 ? 1 : 0];
      // A switch hands the canvas the visibility of the one before; this host shows it.
      ASSERT_EQ(Kobu_CanvasSwitch(scene->Canvas()), 0);
      ASSERT_EQ(Kobu_CanvasSetState(scene->Canvas(), csShow), 0);
      const int operations = static_cast<int>(rng() % 8);
      for (int i = 0; i < operations; ++i) scene->RandomOperation();
      g_armedScene = scene;
      g_armed = static_cast<int>(rng() % 3);
      if (HasFatalFailure()) return;
      tick += rng() % 3 == 0 ? static_cast<uint32_t>(rng() % 1500) : 0;
      KobuHeadless_SetClock(tick, 0);
      Pump();
      g_armed = 0;  // a change from a callback of the last frame would show only in the next
      scene->Mark("frames");
      log += scene->TakeLog() + "| ";
      if (rng() % 3 != 0) continue;
      // Settle: three frames in a row that show the same window. The last frame of changes
      // may still ask for one (the popup tracking after a pointer move), which the next shows.
      WindowPixels settled = ReadWindow(scene->Canvas());
      int same = 0;
      for (int tries = 0; tries < 12 && same < 2; ++tries) {
        Pump();
        WindowPixels now = ReadWindow(scene->Canvas());
        same = now.Colours == settled.Colours ? same + 1 : 0;
        settled = std::move(now);
      }
      const bool calm = same == 2;
      if (!calm) continue;
      ASSERT_EQ(KobuHeadless_PostKeyUp(scene->Canvas(), 'R', ksCtrl | ksAlt), 0);
      KobuPlatform_ProcessMessages();
      const WindowPixels redrawn = ReadWindow(scene->Canvas());
      if (g_stale.erase(scene) == 0) {
        ASSERT_TRUE(SameBut(settled, redrawn, scene->Excused()))
            << "round " << round << " after: " << log << "\nall: " << scene->AllLog();
      }
      Pump();
      ASSERT_TRUE(SameBut(redrawn, ReadWindow(scene->Canvas()), {}))
          << "the frame after the redraw, round " << round << " after: " << log;
      log.clear();
      ++compared;
    }
    g_armedScene = nullptr;
    g_scenes.clear();
    g_stale.clear();
    KillAllCanvases();
    StartHeadlessEngine();
  }
  if (std::getenv("KOBU_REDRAW_LOG"))
    std::fprintf(stderr, "%d comparisons, %d operations in callbacks\n", compared, g_fired);
}

}  // namespace
}  // namespace kobu::model
