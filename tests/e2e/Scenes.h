// The scenes of the end-to-end tests, built through the exports alone so that either backend
// can show them, and a record of every call the engine makes to the host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/XDisplay.h"
#include "kobuvideo/kobuvideo.h"

namespace kobu {

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) {
  return r | (g << 8) | (b << 16);
}

// Every scene's window: 240 × 160 at (40, 30) on the screen, the view at (70, 10) of 160 × 140
// onto a workspace of 320 × 240.
constexpr ScreenRect kPlace{40, 30, 240, 160};
constexpr int32_t kViewLeft = 70, kViewTop = 10, kViewWidth = 160, kViewHeight = 140;
constexpr uint32_t kWindowColour = Rgb(30, 60, 90);
constexpr int32_t kGrownWidth = 300, kGrownHeight = 200;
constexpr ScreenRect kFullScreen{0, 0, 1280, 1024};  // the whole screen of scripts/with-xvfb.sh

// What the scenes leave where a test can find it.
constexpr int32_t kButtonId = 1;                                        // an animated button
constexpr int32_t kButtonLeft = 8, kButtonTop = 100, kButtonSize = 24;  // window coordinates
constexpr int32_t kHotAreaLeft = 8, kHotAreaTop = 10, kHotAreaWidth = 50, kHotAreaHeight = 40;
constexpr int32_t kFigureX = 40, kFigureY = 30, kFigureSize = 20;  // workspace, clickable
constexpr int32_t kPopupX = 90, kPopupY = 70;                      // view coordinates of the menu

struct PointerCall {
  int32_t X, Y, Flags, Object;
};
struct AreaCall {
  int32_t Id, Flags;
  bool HasPosition;
  int32_t X, Y;
};
struct PopupCall {
  int32_t Popup, Item, X, Y, Buttons;
};
struct KeyCall {
  int32_t Key, Shift;
};

struct HostLog {
  std::vector<PointerCall> Pointer;
  std::vector<AreaCall> Areas;
  std::vector<PopupCall> Popups;
  std::vector<KeyCall> Keys;
  std::vector<int32_t> Clicks;  // button ids
};
HostLog& Log();

// "showcase": frame picture, polygonal view onto a patterned workspace, figures on two layers,
// an animated button, a label, a popup menu and a floating line.
// "plain": the frame and the view with one clickable figure, a hot area, the button and the
// callbacks; no popup.
// "shaped": "plain" with a window shape of two polygons.
// "grown": "plain", shown, then made kGrownWidth × kGrownHeight.
// "bare": only place, size and window colour: nothing drawn.
// "fullscreen": "plain" over the whole screen, asking for a display mode of its size.
// "texted": "plain" after a floating line of the host's has shown and gone (some 3 s).
// Shows the canvas and makes it current; returns it (0 when something failed).
KobuCanvas BuildScene(const std::string& name);
// The "shaped" scene's window shape, and whether the pixel (x, y) of the window lies in it
// (worked out here from the polygons, by the even-odd rule on pixel centres).
const TPolygonRef* WindowShape(int32_t& count);
bool InsideWindowShape(int32_t x, int32_t y);

// Runs frames of the current canvas as a host's loop does.
void RunFrames(int count);

// Opens the scene's popup menu (item ids 11, 12 and a disabled 13 below a separator).
int32_t OpenMenu(KobuCanvas canvas);
}  // namespace kobu
