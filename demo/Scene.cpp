// The demo's game. Every engine call's result is checked; callbacks from the engine only queue
// events, which Pump handles once the engine has returned.
#include "Scene.h"

#include <algorithm>
#include <array>

#include "DemoError.h"
#include "kobuvideo/platform.h"

namespace kobu {

namespace {

// Builds a scrolling meadow from an engine canvas, controls and objects, then keeps it moving and
// answers the player. The constructor makes the canvas, the controls and the objects in that
// order, because each stage uses handles from the one before. After that, Pump turns queued events
// into handler calls, Step advances the figures and sends changed positions and frames to the
// engine, and Render asks for the picture. The list of figures is the scene's own record, tied to
// the engine by object index, which is how presses and menu choices find their figure again.
constexpr int32_t kVkEscape = 0x1B, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;
constexpr int32_t kVkA = 0x41, kVkP = 0x50;
constexpr int kWalkersPerClick = 5;

// The one scene of this process: control and popup callbacks carry a 32-bit value only, too
// small for a pointer on a 64-bit host.
Scene* theScene = nullptr;

// The canvas callbacks get back the pointer that CreateCanvas stored in UserData, so this one and
// PointerProc need no global.
void KOBU_CALL KeyProc(KobuCanvas, int32_t key, int32_t shift, void* userData) {
  static_cast<Scene*>(userData)->OnKey(key, shift);
}

void KOBU_CALL PointerProc(KobuCanvas, int32_t x, int32_t y, int32_t flags, int32_t object, void* userData) {
  static_cast<Scene*>(userData)->OnPointer(x, y, flags, object);
}

// The 32-bit userData is the figure's object index that OpenMenu put into the popup's description,
// so the scene itself has to come from theScene.
int32_t KOBU_CALL MenuProc(KobuCanvas, int32_t popup, int32_t item, int32_t, int32_t, int32_t, int32_t,
                           int32_t userData) {
  return theScene != nullptr ? theScene->OnMenu(popup, item, userData) : 0;
}

void KOBU_CALL WatchProc(KobuCanvas, int32_t, int32_t flags, const int32_t* pointer, int32_t) {
  if (theScene != nullptr) theScene->OnWatchArea(flags, pointer);
}

void KOBU_CALL ToggleProc(KobuCanvas, int32_t, int32_t flags, const int32_t*, int32_t) {
  if (theScene != nullptr) theScene->OnToggleArea(flags);
}

void KOBU_CALL AddClickProc(KobuCanvas, int32_t, int32_t) {
  if (theScene != nullptr) theScene->OnAddClicked();
}

// The casts drop the fraction: a corner at 12.9 becomes 12.
std::vector<TKobuPoint> ToPoints(const std::vector<PointF>& polygon) {
  std::vector<TKobuPoint> points;
  for (const PointF& p : polygon) points.push_back({static_cast<int32_t>(p.X), static_cast<int32_t>(p.Y)});
  return points;
}

struct KindArt {
  int32_t Width, Height, Layer, Baseline;
};

// Width and Height also limit how far a figure may move, so they must match the strip's frame
// size. Walkers share the ground layer with the trees and take their bottom row as baseline,
// counted from the picture's top.
KindArt ArtOf(FigureKind kind) {
  switch (kind) {
    case FigureKind::Walker:
      return {layout::kWalkerWidth, layout::kWalkerHeight, layout::kGroundLayer, layout::kWalkerHeight - 1};
    case FigureKind::Beetle:
      return {layout::kBeetleWidth, layout::kBeetleHeight, layout::kBeetleLayer, 0};
    case FigureKind::Bird:
      return {layout::kBirdWidth, layout::kBirdHeight, layout::kBirdLayer, 0};
  }
  return {};
}

const char* ImageOf(const Figure& figure) {
  switch (figure.Kind) {
    case FigureKind::Walker:
      // The remainder keeps the index at 0 to 2 whatever Variant holds.
      return ids::kWalkers[figure.Variant % 3];
    case FigureKind::Beetle:
      return ids::kBeetle;
    case FigureKind::Bird:
      return ids::kBird;
  }
  return ids::kBeetle;
}

// The strip frame a figure shows for its direction and step.
int32_t FrameOf(const Figure& figure) {
  const bool left = figure.Dx < 0;
  switch (figure.Kind) {
    case FigureKind::Walker:
      return (left ? 4 : 0) + (figure.Phase / 3) % 4;
    case FigureKind::Beetle:
      return (left ? 2 : 0) + (figure.Phase / 4) % 2;
    case FigureKind::Bird:
      return (left ? 4 : 0) + (figure.Phase / 2) % 4;
  }
  return 0;
}

// The comparisons are strict, so boxes that only touch do not overlap: one at X 0 with width 10
// and one at X 10 are apart.
bool Overlap(const Box& a, const Box& b) {
  return a.X < b.X + b.Width && b.X < a.X + a.Width && a.Y < b.Y + b.Height && b.Y < a.Y + a.Height;
}

// The margin is added on both sides, hence twice to the size: X 50, width 20 and margin 10 give X
// 40, width 40.
Box Grown(const Box& box, int32_t margin) {
  return {box.X - margin, box.Y - margin, box.Width + 2 * margin, box.Height + 2 * margin};
}

}  // namespace

Box Figure::Bounds() const {
  const KindArt art = ArtOf(Kind);
  return {X, Y, art.Width, art.Height};
}

// theScene is set before the first engine call, so a callback without a scene pointer already
// finds the scene during setup. CreateControls must precede PlantMeadow, since each figure added
// there updates the count label.
Scene::Scene(const std::string& archiveBase) {
  theScene = this;
  CreateCanvas(archiveBase);
  CreateControls();
  PlantMeadow();
}

// The canvas goes before the fonts because its labels were created with those font handles.
// theScene is cleared last, so a callback raised while the canvas is being killed still reaches a
// live scene. A handle of 0 was never created and is passed over.
Scene::~Scene() {
  if (canvas_ != 0) Kobu_CanvasKill(canvas_);
  if (titleFont_ != 0) KobuPlatform_DeleteFont(titleFont_);
  if (textFont_ != 0) KobuPlatform_DeleteFont(textFont_);
  theScene = nullptr;
}

void Scene::CreateCanvas(const std::string& archiveBase) {
  const std::vector<TKobuPoint> view = ToPoints(layout::ViewPolygon());
  const std::vector<TKobuPoint> shape = ToPoints(layout::ShapePolygon());
  // The two references only point into the vectors above, which must stay alive and unchanged
  // until Kobu_CanvasCreate has returned.
  const TPolygonRef viewRef{static_cast<int32_t>(view.size()), view.data()};
  const TPolygonRef shapeRef{static_cast<int32_t>(shape.size()), shape.data()};
  TCanvasProperties p{};
  p.Flags = cpArchive | cpPosition | cpSize | cpViewOrigin | cpViewSize | cpFramePicture |
            cpBackgroundPicture | cpWindowColour | cpTextBox | cpPopupColours | cpWorkspaceSize |
            cpViewPolygons | cpShapePolygons | cpCursors | cpCallbacks | cpTile | cpUserData | cpRebuild;
  p.ArchivePath = archiveBase.c_str();
  p.Left = layout::kWindowLeft;
  p.Top = layout::kWindowTop;
  p.Width = layout::kWindowWidth;
  p.Height = layout::kWindowHeight;
  p.ViewLeft = layout::kView.X;
  p.ViewTop = layout::kView.Y;
  p.ViewWidth = layout::kView.Width;
  p.ViewHeight = layout::kView.Height;
  p.WorkspaceWidth = layout::kWorkspaceWidth;
  p.WorkspaceHeight = layout::kWorkspaceHeight;
  p.FrameImageId = ids::kFrame;
  p.BackgroundImageId = ids::kGrass;
  p.WindowColour = Rgb(16, 16, 24);
  p.PopupDisabledColour = Rgb(150, 140, 130);
  p.PopupLightColour = Rgb(250, 244, 226);
  p.PopupDarkColour = Rgb(80, 60, 44);
  p.ViewPolygonCount = 1;
  p.ViewPolygons = &viewRef;
  p.ShapePolygonCount = 1;
  p.ShapePolygons = &shapeRef;
  p.TextBox = {layout::kTextBoxX,  layout::kTextBoxY, layout::kTextBoxWidth, layout::kTextBoxHeight, 0,
               Rgb(255, 236, 120), Rgb(16, 16, 16)};
  p.Cursor = crDefault;
  p.ItemCursor = crHandPoint;
  p.OnKey = KeyProc;
  p.OnPointer = PointerProc;
  // KeyProc and PointerProc cast this back to a Scene. The class cannot be copied, so the address
  // holds for the scene's whole life.
  p.UserData = this;
  const KobuCanvas canvas = Kobu_CanvasCreate(&p);
  // Handle and error code share one return value. Besides 0 and the named error, everything above
  // the limit is refused, which catches negative codes: -1 read as unsigned lies far beyond it.
  if (canvas == static_cast<KobuCanvas>(errCreateFailed) || canvas == 0 || canvas > 0x7FFFFFCDu)
    throw DemoError("Kobu_CanvasCreate failed: " + DescribeResult(static_cast<int32_t>(canvas)));
  canvas_ = canvas;
  Check(Kobu_CanvasSwitch(canvas_), "Kobu_CanvasSwitch");
  Check(Kobu_CanvasSetState(canvas_, csShow), "Kobu_CanvasSetState(show)");
}

void Scene::CreateLabel(int32_t x, int32_t y, const std::string& text, uint32_t font, uint32_t colour,
                        int32_t& id) {
  TControlInfo label{};
  label.Kind = ckTextLabel;
  label.X = x;
  label.Y = y;
  label.u1.Text = text.c_str();
  label.u2.FontHandle = font;
  label.TextColour = colour;
  id = Check(Kobu_ControlCreate(canvas_, &label), "Kobu_ControlCreate(label)");
}

void Scene::CreateControls() {
  // The labels below take these handles, so both fonts must exist before the first CreateLabel.
  titleFont_ = KobuPlatform_CreateFont("Sans", -14, 1);
  textFont_ = KobuPlatform_CreateFont("Sans", -11, 0);
  if (titleFont_ == 0 || textFont_ == 0) throw DemoError("KobuPlatform_CreateFont failed");

  TControlInfo button{};
  button.Kind = ckAnimButton;
  button.X = layout::kAddButton.X;
  button.Y = layout::kAddButton.Y;
  button.Width = layout::kAddButton.Width;
  button.Height = layout::kAddButton.Height;
  button.ImageId = ids::kAddButton;
  button.u1.HoverFrames = layout::kAddButtonHoverFrames;
  button.u2.OnClick = AddClickProc;
  addButton_ = Check(Kobu_ControlCreate(canvas_, &button), "Kobu_ControlCreate(button)");

  TControlInfo strip{};
  strip.Kind = ckFrameStrip;
  strip.X = layout::kPauseToggle.X;
  strip.Y = layout::kPauseToggle.Y;
  strip.Width = layout::kPauseToggle.Width;
  strip.Height = layout::kPauseToggle.Height;
  strip.ImageId = ids::kPauseToggle;
  pauseStrip_ = Check(Kobu_ControlCreate(canvas_, &strip), "Kobu_ControlCreate(strip)");

  TControlInfo area = strip;  // an area without a picture over the strip takes its presses
  area.Kind = ckHotArea;
  area.ImageId = "";
  // The area and the strip share position and size, as area began as a copy. Presses arrive here,
  // while the strip only shows the frame that TogglePause selects.
  area.u1.Handler = ToggleProc;
  pauseArea_ = Check(Kobu_ControlCreate(canvas_, &area), "Kobu_ControlCreate(toggle area)");

  TControlInfo watch{};
  watch.Kind = ckHotArea;
  watch.X = layout::kWatchArea.X;
  watch.Y = layout::kWatchArea.Y;
  watch.Width = layout::kWatchArea.Width;
  watch.Height = layout::kWatchArea.Height;
  watch.ImageId = ids::kWatch;
  watch.u1.Handler = WatchProc;
  watchArea_ = Check(Kobu_ControlCreate(canvas_, &watch), "Kobu_ControlCreate(hot area)");

  CreateLabel(layout::kTitleX, layout::kTitleY, "KobuVideo demo", titleFont_, layout::kRimLight, titleLabel_);
  CreateLabel(layout::kKeysX, layout::kKeysY, "Arrows scroll   A adds   P pauses   Esc quits", textFont_,
              layout::kLabelColour, keysLabel_);
  // countText_ and statusText_ must match what their labels show from the start, because SetLabel
  // compares against them to decide whether to call the engine.
  countText_ = "Figures: 0";
  CreateLabel(layout::kCountX, layout::kCountY, countText_, titleFont_, layout::kLabelColour, countLabel_);
  statusText_ = "Hot area: pointer away";
  CreateLabel(layout::kStatusX, layout::kStatusY, statusText_, textFont_, layout::kLabelColour, statusLabel_);
}

// An unchanged text costs no engine call, for instance when the pointer rests on one spot of the
// watch area. The new text is stored in shown first and the engine gets a pointer to that member,
// not to the caller's string, which may be a temporary.
void Scene::SetLabel(int32_t id, std::string& shown, const std::string& text) {
  if (shown == text) return;
  shown = text;
  Check(Kobu_ControlSetState(canvas_, id, csText, reinterpret_cast<intptr_t>(shown.c_str())),
        "Kobu_ControlSetState(text)");
}

// A xorshift generator: state 1 becomes 8193 after the first step, stays so after the second and
// ends as 270369. The state must never be 0, which would yield 0 for ever. The start value is
// fixed, so an extra draw anywhere shifts all later positions and speeds.
uint32_t Scene::NextRandom() {
  random_ ^= random_ << 13;
  random_ ^= random_ >> 17;
  random_ ^= random_ << 5;
  return random_;
}

void Scene::PlantMeadow() {
  for (int i = 0; i < 90; ++i) {  // flowers and stones become part of the background
    // Every third stamp is a stone: 30 stones and 60 flowers.
    const bool flower = i % 3 != 0;
    TObjectInfo stamp{};
    stamp.Flags = ofStamp;
    // Keeping 16 back from the far edges leaves room for the widest stamp, 14 pixels, so none is
    // cut off. Stamp indexes are not kept, since the scene does not touch stamps again.
    stamp.X = static_cast<int32_t>(NextRandom() % (layout::kWorkspaceWidth - 16));
    stamp.Y = static_cast<int32_t>(NextRandom() % (layout::kWorkspaceHeight - 16));
    stamp.Width = flower ? 12 : 14;
    stamp.Height = flower ? 12 : 10;
    stamp.ImageId = flower ? ids::kFlower : ids::kStone;
    Check(Kobu_ObjectCreate(canvas_, &stamp), "Kobu_ObjectCreate(stamp)");
  }
  for (int i = 0; i < 20; ++i) {
    TObjectInfo tree{};
    tree.Flags = ofObject;
    // The trees stand on a grid of 5 columns and 4 rows with cells of 320 by 240, each shifted at
    // random within its cell. Tree 7 is in column 2, row 1, so its X lies in 680 to 859 and its Y
    // in 260 to 399.
    tree.X = (i % 5) * 320 + 40 + static_cast<int32_t>(NextRandom() % 180);
    tree.Y = (i / 5) * 240 + 20 + static_cast<int32_t>(NextRandom() % 140);
    tree.Width = layout::kTreeWidth;
    tree.Height = layout::kTreeHeight;
    tree.ImageId = ids::kTree;
    tree.Layer = layout::kGroundLayer;
    tree.Baseline = layout::kTreeHeight - 2;  // the trunk's foot orders it among the walkers
    // Neighbours start in opposite frames, the same pattern Step computes for tick 0, so the first
    // sway flips every tree.
    tree.Frame = i % 2;
    trees_.push_back(Check(Kobu_ObjectCreate(canvas_, &tree), "Kobu_ObjectCreate(tree)"));
    // Trees never move, so their boxes are noted once, for LoneFigure to test against.
    treeBoxes_.push_back({tree.X, tree.Y, tree.Width, tree.Height});
  }
  for (int i = 0; i < 24; ++i) {  // the first ones start inside the view
    // The first 14 walkers get X 20 to 559 and Y 30 to 319, the other ten almost the whole
    // workspace. A draw near the far edge may leave too little room for the picture; the clamp in
    // AddFigure pulls it back.
    const int32_t spanX = i < 14 ? 540 : layout::kWorkspaceWidth - 40;
    const int32_t spanY = i < 14 ? 290 : layout::kWorkspaceHeight - 40;
    AddFigure(FigureKind::Walker, 20 + static_cast<int32_t>(NextRandom() % spanX),
              30 + static_cast<int32_t>(NextRandom() % spanY));
  }
  for (int i = 0; i < 8; ++i)
    AddFigure(FigureKind::Beetle, static_cast<int32_t>(NextRandom() % 600),
              static_cast<int32_t>(NextRandom() % 900));
  for (int i = 0; i < 6; ++i)
    AddFigure(FigureKind::Bird, static_cast<int32_t>(NextRandom() % 1500),
              static_cast<int32_t>(NextRandom() % 300));
}

// The figure enters figures_ only after the engine has accepted its object, so every entry has a
// valid index. Appending may move the vector's storage, so pointers from FindFigure must not be
// used after this call. Numbers count on and are not reused after a removal.
void Scene::AddFigure(FigureKind kind, int32_t x, int32_t y) {
  const KindArt art = ArtOf(kind);
  Figure figure;
  figure.Kind = kind;
  figure.Variant = static_cast<int>(NextRandom() % 3);
  figure.Number = nextNumber_++;
  figure.X = std::clamp(x, 0, layout::kWorkspaceWidth - art.Width);
  figure.Y = std::clamp(y, 0, layout::kWorkspaceHeight - art.Height);
  // Speed is never 0, because the sign of Dx is also the direction in which FrameOf makes the
  // figure face.
  const int32_t speed =
      kind == FigureKind::Bird ? 3 : (kind == FigureKind::Beetle ? 1 : 1 + NextRandom() % 2);
  figure.Dx = NextRandom() % 2 == 0 ? speed : -speed;
  // Twelve ticks are one full walking cycle of four frames at three ticks each, so the walkers do
  // not all step in time.
  figure.Phase = static_cast<int>(NextRandom() % 12);
  // FrameOf reads Kind, Dx and Phase, so all three must be set by now.
  figure.Frame = FrameOf(figure);
  TObjectInfo info{};
  info.Flags = ofObject;
  info.X = figure.X;
  info.Y = figure.Y;
  info.Width = art.Width;
  info.Height = art.Height;
  info.ImageId = ImageOf(figure);
  info.Layer = art.Layer;
  info.Baseline = art.Baseline;
  info.Frame = figure.Frame;
  info.Clickable = 1;
  figure.Object = Check(Kobu_ObjectCreate(canvas_, &info), "Kobu_ObjectCreate(figure)");
  figures_.push_back(figure);
  SetLabel(countLabel_, countText_, "Figures: " + std::to_string(figures_.size()));
}

// Positions count from the scroll offset, so the new walkers appear in the part now in view. With
// offsetX_ at 400 the smallest X is 430.
void Scene::AddWalkers(int count) {
  for (int i = 0; i < count; ++i) {
    AddFigure(FigureKind::Walker,
              offsetX_ + 30 + static_cast<int32_t>(NextRandom() % (layout::kView.Width - 90)),
              offsetY_ + 40 + static_cast<int32_t>(NextRandom() % (layout::kView.Height - 90)));
  }
}

// Ticks run on during a pause, so the sway follows the tick count and not the number of moves. At
// tick 30 tree 0 gets (1 + 0) % 2 = frame 1, at tick 60 frame 0. After a pause across tick 60,
// tick 90 sets frame 1 again.
void Scene::Step() {
  ++ticks_;
  if (paused_) return;
  for (Figure& figure : figures_) MoveFigure(figure);
  if (ticks_ % 30 == 0) {  // the trees sway
    for (size_t i = 0; i < trees_.size(); ++i) {
      const int32_t frame = static_cast<int32_t>((static_cast<size_t>(ticks_ / 30) + i) % 2);
      Check(Kobu_ObjectChange(canvas_, trees_[i], ocFrame, frame), "Kobu_ObjectChange(tree frame)");
    }
  }
}

// The new position is worked out and held inside the workspace first; only then is the engine
// told, and only of what changed.
void Scene::MoveFigure(Figure& figure) {
  const KindArt art = ArtOf(figure.Kind);
  const int32_t oldX = figure.X, oldY = figure.Y;
  ++figure.Phase;
  // Beetles advance on even phases only, which halves their speed.
  if (figure.Kind != FigureKind::Beetle || figure.Phase % 2 == 0) figure.X += figure.Dx;
  if (figure.Kind == FigureKind::Bird) {
    // Ten ticks down and ten ticks up bring a bird back to its height; it does not use Dy.
    figure.Y += (figure.Phase / 10) % 2 == 0 ? 1 : -1;
  } else {
    // Every 45 ticks a walker or beetle draws a new drift: 0, 1 or 2 less 1 gives up, level or
    // down. The next line applies it on every second tick.
    if (figure.Phase % 45 == 0) figure.Dy = static_cast<int32_t>(NextRandom() % 3) - 1;
    if (figure.Phase % 2 == 0) figure.Y += figure.Dy;
  }
  // At an edge the figure turns round and is set on the edge itself. A bird at X 2 with Dx -3
  // reaches -1, is put at 0 and flies on with Dx 3. The turn comes before FrameOf below, so the
  // picture faces the new way in the same tick.
  if (figure.X < 0 || figure.X > layout::kWorkspaceWidth - art.Width) {
    figure.Dx = -figure.Dx;
    figure.X = std::clamp(figure.X, 0, layout::kWorkspaceWidth - art.Width);
  }
  if (figure.Y < 0 || figure.Y > layout::kWorkspaceHeight - art.Height) {
    figure.Dy = -figure.Dy;
    figure.Y = std::clamp(figure.Y, 0, layout::kWorkspaceHeight - art.Height);
  }
  if (figure.X != oldX || figure.Y != oldY) {
    // Both coordinates travel in one value, X in the upper 16 bits and Y in the lower: 100,50
    // becomes 6553650. This works only while neither is negative and Y stays below 65536; the
    // clamps above see to the lower bound.
    Check(Kobu_ObjectChange(canvas_, figure.Object, ocMove, figure.X * 65536 + figure.Y),
          "Kobu_ObjectChange(move)");
  }
  const int32_t frame = FrameOf(figure);
  if (frame != figure.Frame) {
    figure.Frame = frame;
    Check(Kobu_ObjectChange(canvas_, figure.Object, ocFrame, frame), "Kobu_ObjectChange(frame)");
  }
}

// Callbacks raised during the update just add to events_, where they wait for the next Pump.
void Scene::Render() {
  Check(Kobu_Update(), "Kobu_Update");
}

void Scene::Greet() {
  FloatText("Welcome! Left-click a figure to meet it, right-click for its menu.");
}

// The queue is read until it is empty, so events added by callbacks while a handler runs are dealt
// with in the same call.
void Scene::Pump() {
  Check(KobuPlatform_ProcessMessages(), "KobuPlatform_ProcessMessages");
  while (!events_.empty()) {
    // This must be a copy, as pop_front destroys the queue's own element.
    const Event event = events_.front();
    events_.pop_front();
    // A press that hits objects on several layers is reported once per layer, the highest
    // layer first: the scene takes the first report.
    while (event.What == Event::Press && !events_.empty() && events_.front().What == Event::Press &&
           events_.front().A == event.A && events_.front().B == event.B && events_.front().C == event.C) {
      // D, the object, is left out of the comparison because it differs from layer to layer.
      // Reports at one point for object 12 and then object 3 end as a single press on 12.
      events_.pop_front();
    }
    HandleEvent(event);
  }
}

// What decides the meaning of the other fields: x, y, flags and object for a press, item and
// object for a menu choice, key and shift state for a key, and the position for WatchOver.
void Scene::HandleEvent(const Event& event) {
  switch (event.What) {
    case Event::Press:
      HandlePress(event.A, event.B, event.C, event.D);
      break;
    case Event::MenuChoice:
      HandleMenuChoice(event.A, event.B);
      break;
    case Event::WatchOver:
      SetLabel(statusLabel_, statusText_,
               "Hot area: pointer at " + std::to_string(event.A) + "," + std::to_string(event.B));
      break;
    case Event::WatchGone:
      SetLabel(statusLabel_, statusText_, "Hot area: pointer away");
      break;
    case Event::TogglePressed:
      TogglePause();
      break;
    case Event::AddClicked:
      AddWalkers(kWalkersPerClick);
      break;
    case Event::Key:
      HandleKey(event.A, event.B);
      break;
  }
}

std::string Scene::NameOf(const Figure& figure) const {
  // The names stand in the order of FigureKind, whose value is the index; a new kind needs its
  // name at the same place.
  const char* kinds[] = {"Walker", "Beetle", "Bird"};
  return std::string(kinds[static_cast<int>(figure.Kind)]) + " " + std::to_string(figure.Number);
}

// Index 0 stands for no object and finds nothing. The pointer is good only until a figure is added
// or removed.
Figure* Scene::FindFigure(int32_t object) {
  for (Figure& figure : figures_)
    if (figure.Object == object && object != 0) return &figure;
  return nullptr;
}

void Scene::FloatText(const std::string& text) {
  Check(Kobu_DisplayFloatingText(canvas_, text.c_str(), static_cast<int32_t>(text.size())),
        "Kobu_DisplayFloatingText");
}

// x and y are workspace coordinates, while a menu is placed in the view, hence the subtraction of
// the offset: a press at 700 with the offset at 600 opens the menu at 100.
void Scene::HandlePress(int32_t x, int32_t y, int32_t flags, int32_t object) {
  const bool right = (flags & pfAltOrRight) != 0;
  Figure* figure = FindFigure(object);
  if (figure == nullptr) {
    if (!right) FloatText("Grass at " + std::to_string(x) + "," + std::to_string(y));
    return;
  }
  if (right) {
    OpenMenu(*figure, x - offsetX_, y - offsetY_);
    return;
  }
  const int32_t layer = ArtOf(figure->Kind).Layer;
  FloatText(NameOf(*figure) + " on layer " + std::to_string(layer) + " at " + std::to_string(figure->X) +
            "," + std::to_string(figure->Y));
  ShowHint(*figure, "Hello, I am " + NameOf(*figure));
}

// Hints, markers and the menu share a canvas's eight popup rows: when they are all taken, a
// hint is refused, and the player is told instead.
void Scene::ShowHint(const Figure& figure, const std::string& text) {
  const int32_t result =
      Kobu_ObjectChange(canvas_, figure.Object, ocHint, reinterpret_cast<intptr_t>(text.c_str()));
  // This one refusal is expected in play and must be caught before Check, which treats it as an
  // error; other failures still go there.
  if (result == errFailed) {
    FloatText("No room for another hint");
    return;
  }
  Check(result, "Kobu_ObjectChange(hint)");
}

// The old menu is killed before menuTitle_ changes, because its items point at that string.
// Zeroing menuPopup_ at once means it names no dead popup if creating the new one is refused.
void Scene::OpenMenu(const Figure& figure, int32_t viewX, int32_t viewY) {
  if (menuPopup_ != 0) Check(Kobu_PopupKill(canvas_, menuPopup_), "Kobu_PopupKill");
  menuPopup_ = 0;
  menuTitle_ = NameOf(figure);
  const uint8_t marked = figure.Marked ? 1 : 0;
  // Exactly one of Mark and Unmark has 1 as its last value: Mark for a marked figure, Unmark for
  // an unmarked one. The title and the separator carry id 0, which OnMenu reads as the closing
  // notice, so a real choice must never use that id.
  std::array<TPopupItem, 6> items{{
      {kItemTitle, menuTitle_.c_str(), 0, 1, 0, 1},
      {kItemMark, "Mark", 0, 1, marked, marked},
      {kItemUnmark, "Unmark", 0, 1, 0, static_cast<uint8_t>(1 - marked)},
      {kItemHint, "Show hint", 0, 1, 0, 0},
      {0, "-", 1, 1, 0, 0},
      {kItemRemove, "Remove", 0, 1, 0, 0},
  }};
  // The limits keep 120 pixels free to the right of the menu's corner and 110 below it. A press at
  // view X 2 gives 4. MenuPosition reports the values kept here.
  menuX_ = std::clamp(viewX, 4, layout::kView.Width - 120);
  menuY_ = std::clamp(viewY, 4, layout::kView.Height - 110);
  TPopupInfo info{menuX_, menuY_, items.data(), static_cast<int32_t>(items.size()), MenuProc, figure.Object};
  const int32_t popup = Kobu_PopupCreate(canvas_, &info);
  if (popup == errBadPopupSlot) {
    FloatText("Too many hints and marks to open a menu");
    return;
  }
  menuPopup_ = Check(popup, "Kobu_PopupCreate");
}

void Scene::HandleMenuChoice(int32_t item, int32_t object) {
  Figure* figure = FindFigure(object);
  if (figure == nullptr) return;  // it left while its menu was open
  // The name is taken now because removing the figure ends the life of what the pointer refers to,
  // and the farewell still needs it.
  const std::string name = NameOf(*figure);
  switch (item) {
    case kItemMark:
    case kItemUnmark:
      figure->Marked = item == kItemMark;
      Check(Kobu_ObjectChange(canvas_, object, ocMarker, figure->Marked ? 1 : 0),
            "Kobu_ObjectChange(marker)");
      break;
    case kItemHint:
      ShowHint(*figure, name + " enjoys the sun");
      break;
    case kItemRemove:
      RemoveFigure(object);
      FloatText(name + " has left the meadow");
      break;
    default:
      break;
  }
}

// The engine's object goes first, then the scene's record. Erasing shifts the later figures, so no
// pointer or reference into figures_ may be used afterwards.
void Scene::RemoveFigure(int32_t object) {
  Check(Kobu_ObjectKill(canvas_, object), "Kobu_ObjectKill");
  std::erase_if(figures_, [&](const Figure& figure) { return figure.Object == object; });
  SetLabel(countLabel_, countText_, "Figures: " + std::to_string(figures_.size()));
}

void Scene::HandleKey(int32_t key, int32_t shift) {
  // Only the letter keys heed this; the arrows and Escape work with Ctrl or Alt held too.
  const bool chord = (shift & (ksCtrl | ksAlt)) != 0;  // Ctrl+Alt+D, R and V are the engine's
  switch (key) {
    case kVkEscape:
      quit_ = true;
      break;
    case kVkLeft:
      ScrollBy(-layout::kScrollStep, 0);
      break;
    case kVkRight:
      ScrollBy(layout::kScrollStep, 0);
      break;
    case kVkUp:
      ScrollBy(0, -layout::kScrollStep);
      break;
    case kVkDown:
      ScrollBy(0, layout::kScrollStep);
      break;
    case kVkA:
      if (!chord) AddWalkers(kWalkersPerClick);
      break;
    case kVkP:
      if (!chord) TogglePause();
      break;
    default:
      break;
  }
}

// The target is held so that the view never leaves the workspace; at an edge nothing changes and
// the engine is not called. The offset is then read back, so that new walkers, menus and BodyPoint
// rely on the value the engine really uses.
void Scene::ScrollBy(int32_t dx, int32_t dy) {
  const int32_t x = std::clamp(offsetX_ + dx, 0, layout::kWorkspaceWidth - layout::kView.Width);
  const int32_t y = std::clamp(offsetY_ + dy, 0, layout::kWorkspaceHeight - layout::kView.Height);
  if (x == offsetX_ && y == offsetY_) return;
  Check(Kobu_WorkspaceSetOffset(canvas_, x, y), "Kobu_WorkspaceSetOffset");
  int32_t offset[2] = {0, 0};
  Check(Kobu_WorkspaceGetOffset(canvas_, offset), "Kobu_WorkspaceGetOffset");
  offsetX_ = offset[0];
  offsetY_ = offset[1];
}

// Button and P key both end here, so the strip's frame, 1 while paused, always follows paused_.
void Scene::TogglePause() {
  paused_ = !paused_;
  ++counts_.Toggles;
  Check(Kobu_ControlSetState(canvas_, pauseStrip_, csFrame, paused_ ? 1 : 0), "Kobu_ControlSetState(frame)");
}

std::optional<Figure> Scene::LoneFigure(FigureKind kind, const std::vector<int32_t>& skip) const {
  const Box& v = layout::kView;
  // In workspace coordinates, the box starts 48 pixels inside the view and ends 172 short of its
  // right edge and 102 short of its bottom.
  const Box inner{offsetX_ + 48, offsetY_ + 48, v.Width - 220, v.Height - 150};  // room for a menu
  for (const Figure& figure : figures_) {
    if (figure.Kind != kind || std::find(skip.begin(), skip.end(), figure.Object) != skip.end()) continue;
    const Box box = figure.Bounds();
    if (box.X < inner.X || box.Y < inner.Y || box.X + box.Width > inner.X + inner.Width ||
        box.Y + box.Height > inner.Y + inner.Height)
      continue;
    const Box room = Grown(box, 10);  // it moves on a little while the press is on its way
    const bool crowded = std::any_of(figures_.begin(), figures_.end(),
                                     [&](const Figure& other) {
                                       return other.Object != figure.Object && Overlap(room, other.Bounds());
                                     }) ||
                         std::any_of(treeBoxes_.begin(), treeBoxes_.end(),
                                     [&](const Box& tree) { return Overlap(room, tree); });
    // The first match in the order of figures_ wins, returned as a copy that does not follow later
    // moves.
    if (!crowded) return figure;
  }
  return std::nullopt;
}

TKobuPoint Scene::BodyPoint(const Figure& figure) const {
  const TKobuPoint centre = figure.Kind == FigureKind::Walker   ? TKobuPoint{12, 15}
                            : figure.Kind == FigureKind::Beetle ? TKobuPoint{7, 6}
                                                                : TKobuPoint{12, 9};
  // The offset turns workspace into view coordinates and the view's corner turns those into window
  // coordinates. A walker at X 500 with offset 400 gives 100 + 12 plus the view's left edge.
  return {figure.X - offsetX_ + layout::kView.X + centre.X, figure.Y - offsetY_ + layout::kView.Y + centre.Y};
}

void Scene::OnKey(int32_t key, int32_t shift) {
  ++counts_.Keys;
  if (key == kVkEscape) ++counts_.Escapes;
  events_.push_back({Event::Key, key, shift, 0, 0});
}

// The counts rise with every report, so one press that hits two layers counts twice here, though
// Pump acts on it once.
void Scene::OnPointer(int32_t x, int32_t y, int32_t flags, int32_t object) {
  if ((flags & pfAltOrRight) != 0) {
    ++counts_.RightPresses;
  } else {
    ++counts_.LeftPresses;
  }
  if (object != 0) ++counts_.FigureHits;
  events_.push_back({Event::Press, x, y, flags, object});
}

int32_t Scene::OnMenu(int32_t popup, int32_t item, int32_t userData) {
  if (item == 0) {  // the closing notice
    ++counts_.MenuCloses;
    // This is cleared right away and not queued, so OpenMenu will not kill a popup that has
    // already closed. The comparison keeps a notice about an older popup from wiping out a newer
    // one.
    if (popup == menuPopup_) menuPopup_ = 0;
    return 0;
  }
  ++counts_.MenuChoices;
  events_.push_back({Event::MenuChoice, item, userData, 0, 0});
  return 1;
}

void Scene::OnWatchArea(int32_t flags, const int32_t* pointer) {
  if ((flags & hfOver) != 0 && pointer != nullptr) {
    ++counts_.HotAreaOver;
    // The coordinates are copied into the event, so the queue holds no pointer of the engine's.
    events_.push_back({Event::WatchOver, pointer[0], pointer[1], 0, 0});
  } else if ((flags & hfGone) != 0) {
    ++counts_.HotAreaGone;
    events_.push_back({Event::WatchGone, 0, 0, 0, 0});
  }
}

// Only the change from up to down counts. The first call with the pointer over the area and the
// left button held queues a toggle, further calls with it held do nothing, and a release or
// leaving the area sets held to 0 and makes the next press count again.
void Scene::OnToggleArea(int32_t flags) {
  const int32_t held = (flags & hfOver) != 0 ? (flags & hfLeftButton) : 0;
  if (held != 0 && (toggleButtons_ & hfLeftButton) == 0)
    events_.push_back({Event::TogglePressed, 0, 0, 0, 0});
  toggleButtons_ = held;
}

void Scene::OnAddClicked() {
  ++counts_.ButtonClicks;
  events_.push_back({Event::AddClicked, 0, 0, 0, 0});
}

}  // namespace kobu
