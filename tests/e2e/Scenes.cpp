// The end-to-end scenes, made the way a host makes them, with pictures drawn in code.
#include "e2e/Scenes.h"

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "fixture/ArchiveFixture.h"
#include "kobuvideo/platform.h"

namespace kobu {

namespace {

constexpr int32_t kWorkspaceWidth = 320, kWorkspaceHeight = 240;
constexpr uint32_t kKey = Rgb(255, 0, 255);  // bottom-left pixel of every strip frame

// Every pixel of the frame and the background has a colour of its own, so that a picture
// shifted by one pixel, or a wrong picture, shows.
std::vector<uint32_t> Gradient(int32_t width, int32_t height, uint32_t blue) {
  std::vector<uint32_t> colours;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      colours.push_back(Rgb(static_cast<uint32_t>(x) & 0xFF, static_cast<uint32_t>(y) & 0xFF, blue));
  return colours;
}

// A figure strip: frames of size × size side by side, frame k a ring of colour k around a
// transparent middle, its bottom-left pixel the key.
std::vector<uint32_t> FigureStrip(int32_t size, const std::vector<uint32_t>& colours) {
  std::vector<uint32_t> pixels;
  const int32_t width = size * static_cast<int32_t>(colours.size());
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const int32_t fx = x % size;
      const bool corner = fx == 0 && y == size - 1;
      const bool middle = fx > 5 && fx < size - 6 && y > 5 && y < size - 6;
      pixels.push_back(corner || middle ? kKey : colours[static_cast<size_t>(x / size)]);
    }
  return pixels;
}

const TestArchive& SceneArchive() {
  static const TestArchive archive = [] {
    TestArchive a("e2e");
    a.Add("FRAME", kPlace.Width, kPlace.Height, Gradient(kPlace.Width, kPlace.Height, 50));
    a.Add("BACK", kWorkspaceWidth, kWorkspaceHeight, Gradient(kWorkspaceWidth, kWorkspaceHeight, 200));
    a.Add("FIGURE", 2 * kFigureSize, kFigureSize,
          FigureStrip(kFigureSize, {Rgb(250, 40, 40), Rgb(40, 250, 40)}));
    a.Add("BIGFIGURE", 3 * 30, 30, FigureStrip(30, {Rgb(250, 250, 0), Rgb(0, 250, 250), Rgb(250, 0, 250)}));
    // Idle, hover, then two press frames.
    a.Add("BUTTON", 4 * kButtonSize, kButtonSize,
          FigureStrip(kButtonSize, {Rgb(0, 0, 160), Rgb(0, 160, 0), Rgb(160, 0, 0), Rgb(160, 160, 160)}));
    a.Write();
    return a;
  }();
  return archive;
}

void KOBU_CALL OnPointer(KobuCanvas, int32_t x, int32_t y, int32_t flags, int32_t object, void*) {
  Log().Pointer.push_back(PointerCall{x, y, flags, object});
}

void KOBU_CALL OnKey(KobuCanvas, int32_t key, int32_t shift, void*) {
  Log().Keys.push_back(KeyCall{key, shift});
}

void KOBU_CALL OnArea(KobuCanvas, int32_t id, int32_t flags, const int32_t* position, int32_t) {
  Log().Areas.push_back(
      AreaCall{id, flags, position != nullptr, position ? position[0] : 0, position ? position[1] : 0});
}

void KOBU_CALL OnClick(KobuCanvas, int32_t button, int32_t) {
  Log().Clicks.push_back(button);
}

int32_t KOBU_CALL OnMenu(KobuCanvas, int32_t popup, int32_t item, int32_t x, int32_t y, int32_t buttons,
                         int32_t, int32_t) {
  Log().Popups.push_back(PopupCall{popup, item, x, y, buttons});
  return 1;
}

TCanvasProperties SceneRecord() {
  static const std::string base = SceneArchive().BasePath();
  TCanvasProperties record{};
  record.Flags = cpArchive | cpPosition | cpSize | cpViewOrigin | cpViewSize | cpWorkspaceSize |
                 cpFramePicture | cpBackgroundPicture | cpWindowColour | cpCallbacks | cpPopupColours |
                 cpTextBox | cpRebuild;
  record.ArchivePath = base.c_str();
  record.Left = kPlace.Left;
  record.Top = kPlace.Top;
  record.Width = kPlace.Width;
  record.Height = kPlace.Height;
  record.ViewLeft = kViewLeft;
  record.ViewTop = kViewTop;
  record.ViewWidth = kViewWidth;
  record.ViewHeight = kViewHeight;
  record.WorkspaceWidth = kWorkspaceWidth;
  record.WorkspaceHeight = kWorkspaceHeight;
  record.FrameImageId = "FRAME";
  record.BackgroundImageId = "BACK";
  record.WindowColour = kWindowColour;
  record.PopupDisabledColour = Rgb(128, 128, 128);
  record.PopupLightColour = Rgb(250, 250, 220);
  record.PopupDarkColour = Rgb(60, 40, 20);
  record.TextBox = TTextBox{10, 100, 140, 30, 0, Rgb(255, 255, 255), Rgb(0, 0, 0)};
  record.OnKey = OnKey;
  record.OnPointer = OnPointer;
  return record;
}

// The view as an octagon of window coordinates, so its outline crosses the frame picture.
const TPolygonRef* ViewOutline() {
  static const TKobuPoint points[] = {{90, 10},   {210, 10}, {230, 30}, {230, 130},
                                      {210, 150}, {90, 150}, {70, 130}, {70, 30}};
  static const TPolygonRef polygon{8, points};
  return &polygon;
}

}  // namespace

// Two pieces: the window but for a notch at the top, and nothing of a band at the bottom.
const TPolygonRef* WindowShape(int32_t& count) {
  // No pixel centre lies on an edge, so that which pixels are inside is beyond doubt.
  static const TKobuPoint body[] = {{0, 0}, {100, 0}, {121, 20}, {140, 0}, {240, 0}, {240, 140}, {0, 140}};
  static const TKobuPoint foot[] = {{20, 145}, {220, 145}, {220, 160}, {20, 160}};
  static const TPolygonRef polygons[] = {{7, body}, {4, foot}};
  count = 2;
  return polygons;
}

bool InsideWindowShape(int32_t x, int32_t y) {
  int32_t count = 0;
  const TPolygonRef* polygons = WindowShape(count);
  const double px = x + 0.5, py = y + 0.5;
  bool inside = false;
  for (int32_t p = 0; p < count; ++p) {
    const TPolygonRef& polygon = polygons[p];
    for (int32_t i = 0, j = polygon.PointCount - 1; i < polygon.PointCount; j = i++) {
      const TKobuPoint& a = polygon.Points[i];
      const TKobuPoint& b = polygon.Points[j];
      if ((a.Y > py) != (b.Y > py) && px < a.X + (py - a.Y) * (b.X - a.X) / double(b.Y - a.Y))
        inside = !inside;
    }
  }
  return inside;
}

namespace {

int32_t AddFigure(KobuCanvas canvas, const char* id, int32_t x, int32_t y, int32_t size, int32_t layer,
                  int32_t frame, bool clickable) {
  TObjectInfo info{};
  info.Flags = ofObject;
  info.X = x;
  info.Y = y;
  info.Width = size;
  info.Height = size;
  info.ImageId = id;
  info.Layer = layer;
  info.Baseline = y + size;
  info.Frame = frame;
  info.Clickable = clickable ? 1 : 0;
  return Kobu_ObjectCreate(canvas, &info);
}

bool AddButton(KobuCanvas canvas) {
  TControlInfo info{};
  info.Kind = ckAnimButton;
  info.X = kButtonLeft;
  info.Y = kButtonTop;
  info.Width = kButtonSize;
  info.Height = kButtonSize;
  info.ImageId = "BUTTON";
  info.u1.HoverFrames = 1;
  info.u2.OnClick = OnClick;
  return Kobu_ControlCreate(canvas, &info) == kButtonId;
}

bool AddHotArea(KobuCanvas canvas) {
  TControlInfo info{};
  info.Kind = ckHotArea;
  info.X = kHotAreaLeft;
  info.Y = kHotAreaTop;
  info.Width = kHotAreaWidth;
  info.Height = kHotAreaHeight;
  info.u1.Handler = OnArea;
  return Kobu_ControlCreate(canvas, &info) > 0;
}

bool AddLabel(KobuCanvas canvas) {
  TControlInfo info{};
  info.Kind = ckTextLabel;
  info.X = 6;
  info.Y = 60;
  info.Width = 60;
  info.Height = 16;
  info.u1.Text = "Figures 3";
  info.TextColour = Rgb(255, 255, 0);
  return Kobu_ControlCreate(canvas, &info) > 0;
}

bool Populate(KobuCanvas canvas, const std::string& name) {
  if (!AddButton(canvas) || !AddHotArea(canvas)) return false;
  if (AddFigure(canvas, "FIGURE", kFigureX, kFigureY, kFigureSize, 10, 0, true) <= 0) return false;
  if (name != "showcase") return true;
  // Figures that overlap on two layers, in frames other than their first.
  if (AddFigure(canvas, "BIGFIGURE", kFigureX + 10, kFigureY + 8, 30, 5, 2, false) <= 0) return false;
  if (AddFigure(canvas, "FIGURE", 120, 90, kFigureSize, 10, 1, true) <= 0) return false;
  if (!AddLabel(canvas) || OpenMenu(canvas) <= 0) return false;
  const char line[] = "A floating line";
  return Kobu_DisplayFloatingText(canvas, line, static_cast<int32_t>(sizeof line - 1)) == 0;
}

// The frame pump adds a frame-rate line to the floating text as every tenth second of the
// clock begins; a scene whose floating text must come out the same starts just after one, so
// that the next comes only after the test is done with it.
void WaitForTheFrameRateLine() {
  while (std::time(nullptr) % 10 != 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// The host's own line has come and gone: the floating text's box exists and is empty.
bool ShowAndExpireALine(KobuCanvas canvas) {
  const char line[] = "-";
  if (Kobu_DisplayFloatingText(canvas, line, 1) != 0) return false;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(3300)) {
    RunFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  RunFrames(1);
  return true;
}

// A shown canvas made larger: the window's surface is made anew at the new size.
bool Grow(KobuCanvas canvas) {
  TCanvasProperties record{};
  record.Flags = cpSize | cpRebuild;
  record.Width = kGrownWidth;
  record.Height = kGrownHeight;
  return Kobu_CanvasSetProperties(canvas, &record) == 0;
}

}  // namespace

HostLog& Log() {
  static HostLog log;
  return log;
}

KobuCanvas BuildScene(const std::string& name) {
  TCanvasProperties record = SceneRecord();
  if (name == "showcase") {
    record.Flags |= cpViewPolygons;
    record.ViewPolygonCount = 1;
    record.ViewPolygons = ViewOutline();
  }
  if (name == "shaped") {
    record.Flags |= cpShapePolygons;
    record.ShapePolygons = WindowShape(record.ShapePolygonCount);
  }
  if (name == "bare") record.Flags = cpPosition | cpSize | cpWindowColour;
  if (name == "fullscreen") {
    record.Flags |= cpFullScreen;
    record.FullScreen = 1;
    record.Left = kFullScreen.Left;
    record.Top = kFullScreen.Top;
    record.Width = kFullScreen.Width;
    record.Height = kFullScreen.Height;
  }
  if (name == "texted") WaitForTheFrameRateLine();
  const KobuCanvas canvas = Kobu_CanvasCreate(&record);
  if (canvas == 0 || canvas > 0x7FFFFFCDu) return 0;
  const bool populated =
      name == "bare" || Populate(canvas, name == "texted" || name == "fullscreen" ? "plain" : name);
  if (!populated || Kobu_CanvasSwitch(canvas) != 0 || Kobu_CanvasSetState(canvas, csShow) != 0 ||
      (name == "grown" && !Grow(canvas)) || (name == "texted" && !ShowAndExpireALine(canvas))) {
    Kobu_CanvasKill(canvas);
    return 0;
  }
  return canvas;
}

void RunFrames(int count) {
  for (int i = 0; i < count; ++i) {
    KobuPlatform_ProcessMessages();
    Kobu_Update();
  }
}

int32_t OpenMenu(KobuCanvas canvas) {
  static const TPopupItem items[] = {
      {11, "Mark", 0, 1, 0, 0}, {12, "Hint", 0, 1, 1, 0}, {0, "", 1, 1, 0, 0}, {13, "Remove", 0, 1, 0, 1}};
  TPopupInfo info{kPopupX, kPopupY, items, 4, OnMenu, 0};
  return Kobu_PopupCreate(canvas, &info);
}

}  // namespace kobu
