// The demo's game: one canvas with a framed, octagonal view onto a meadow where walkers,
// beetles and birds move about among trees, and a bar of controls below it. The engine calls
// back into the scene from inside its message handling and frames; the scene only notes what
// happened there and acts on it afterwards, between engine calls.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "Layout.h"
#include "kobuvideo/kobuvideo.h"

namespace kobu {

enum class FigureKind { Walker, Beetle, Bird };

struct Figure {
  int32_t Object = 0;  // the engine's object index
  FigureKind Kind = FigureKind::Walker;
  int Variant = 0;
  int Number = 0;        // the name the host gives it: "Walker 7"
  int32_t X = 0, Y = 0;  // workspace coordinates of its top-left corner
  int32_t Dx = 0, Dy = 0;
  int Phase = 0;
  int32_t Frame = 0;
  bool Marked = false;
  Box Bounds() const;
};

// Menu item ids.
enum MenuItem : int32_t { kItemTitle = 0, kItemMark = 1, kItemUnmark = 2, kItemHint = 3, kItemRemove = 4 };

// What the callbacks saw, for the scripted run to check that the engine delivered it.
struct CallbackCounts {
  int LeftPresses = 0, RightPresses = 0, FigureHits = 0, MenuChoices = 0, MenuCloses = 0;
  int HotAreaOver = 0, HotAreaGone = 0, ButtonClicks = 0, Toggles = 0, Keys = 0, Escapes = 0;
};

class Scene {
 public:
  // Creates the canvas from the archive at archiveBase (without extension), shows it and
  // fills it. Throws DemoError when the engine refuses anything.
  explicit Scene(const std::string& archiveBase);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  KobuCanvas Canvas() const { return canvas_; }
  // Dispatches the canvas's messages, then acts on what the callbacks reported.
  void Pump();
  // Moves and animates every figure one tick (unless paused).
  void Step();
  // Renders the frame.
  void Render();
  // Shows a first floating line; until one was shown, the canvas has no floating text and
  // the lines of Ctrl+Alt+V would pass unseen.
  void Greet();

  bool QuitRequested() const { return quit_; }
  bool Paused() const { return paused_; }
  int32_t MenuPopup() const { return menuPopup_; }
  const CallbackCounts& Counts() const { return counts_; }
  const std::vector<Figure>& Figures() const { return figures_; }
  TKobuPoint WorkspaceOffset() const { return {offsetX_, offsetY_}; }

  // A figure of this kind that stands alone well inside the view, so that a press on its
  // middle meets it and nothing else; skip names figures to pass over.
  std::optional<Figure> LoneFigure(FigureKind kind, const std::vector<int32_t>& skip) const;
  // The window point on the figure's body (a pixel of its picture that is never transparent).
  TKobuPoint BodyPoint(const Figure& figure) const;
  // Where the open menu lies, view coordinates.
  TKobuPoint MenuPosition() const { return {menuX_, menuY_}; }

  // Callback entry points; public so the engine's plain-C callbacks can reach them.
  void OnKey(int32_t key, int32_t shift);
  void OnPointer(int32_t x, int32_t y, int32_t flags, int32_t object);
  int32_t OnMenu(int32_t popup, int32_t item, int32_t userData);
  void OnWatchArea(int32_t flags, const int32_t* pointer);
  void OnToggleArea(int32_t flags);
  void OnAddClicked();

 private:
  struct Event {
    enum Kind { Press, MenuChoice, WatchOver, WatchGone, TogglePressed, AddClicked, Key } What;
    int32_t A = 0, B = 0, C = 0, D = 0;
  };

  void CreateCanvas(const std::string& archiveBase);
  void CreateControls();
  void CreateLabel(int32_t x, int32_t y, const std::string& text, uint32_t font, uint32_t colour,
                   int32_t& id);
  void PlantMeadow();
  void AddFigure(FigureKind kind, int32_t x, int32_t y);
  void AddWalkers(int count);
  void HandleEvent(const Event& event);
  void HandlePress(int32_t x, int32_t y, int32_t flags, int32_t object);
  void HandleMenuChoice(int32_t item, int32_t object);
  void HandleKey(int32_t key, int32_t shift);
  void OpenMenu(const Figure& figure, int32_t x, int32_t y);
  void ShowHint(const Figure& figure, const std::string& text);
  void SetLabel(int32_t id, std::string& shown, const std::string& text);
  void ScrollBy(int32_t dx, int32_t dy);
  void TogglePause();
  void RemoveFigure(int32_t object);
  void MoveFigure(Figure& figure);
  void FloatText(const std::string& text);
  Figure* FindFigure(int32_t object);
  std::string NameOf(const Figure& figure) const;
  uint32_t NextRandom();

  KobuCanvas canvas_ = 0;
  uint32_t titleFont_ = 0, textFont_ = 0;
  std::vector<Figure> figures_;
  std::vector<int32_t> trees_;  // object indexes
  std::vector<Box> treeBoxes_;
  std::deque<Event> events_;
  CallbackCounts counts_;
  int32_t offsetX_ = 0, offsetY_ = 0;
  int32_t addButton_ = 0, pauseStrip_ = 0, pauseArea_ = 0, watchArea_ = 0;
  int32_t countLabel_ = 0, statusLabel_ = 0, titleLabel_ = 0, keysLabel_ = 0;
  std::string countText_, statusText_;
  int32_t menuPopup_ = 0;
  int32_t menuX_ = 0, menuY_ = 0;
  std::string menuTitle_;      // the menu's items point at it while the menu lives
  int32_t toggleButtons_ = 0;  // the button word the toggle's area saw last
  int nextNumber_ = 1;
  int ticks_ = 0;
  uint32_t random_ = 20261222u;
  bool paused_ = false;
  bool quit_ = false;
};

}  // namespace kobu
