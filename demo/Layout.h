// Where everything lies in the demo's window and workspace, and the names of its pictures.
// The artwork and the scene both read these, so the frame picture's rim, the view outline and
// the controls always agree.
#pragma once

#include <cstdint>
#include <vector>

#include "Picture.h"

namespace kobu {

struct Box {
  int32_t X = 0, Y = 0, Width = 0, Height = 0;
  bool Contains(int32_t x, int32_t y) const { return x >= X && y >= Y && x < X + Width && y < Y + Height; }
};

namespace layout {

constexpr int32_t kWindowWidth = 640;
constexpr int32_t kWindowHeight = 480;
constexpr int32_t kWindowLeft = 120;
constexpr int32_t kWindowTop = 80;

// The view's bounding rectangle in the window; the view itself is an octagon inside it.
constexpr Box kView{16, 44, 608, 360};
constexpr int32_t kViewCut = 24;   // how far the octagon's corners are cut
constexpr int32_t kShapeCut = 10;  // the window's own corners

constexpr int32_t kWorkspaceWidth = 1600;
constexpr int32_t kWorkspaceHeight = 1000;
constexpr int32_t kScrollStep = 48;

// Controls on the bar below the view, window coordinates.
constexpr Box kAddButton{24, 418, 96, 48};
constexpr int32_t kAddButtonHoverFrames = 3;  // frames 0..2 hover, frame 3 is pressed
constexpr Box kPauseToggle{136, 418, 48, 48};
constexpr Box kWatchArea{200, 418, 48, 48};
constexpr int32_t kTitleX = 26, kTitleY = 12;
constexpr int32_t kKeysX = 330, kKeysY = 16;
constexpr int32_t kCountX = 264, kCountY = 422;
constexpr int32_t kStatusX = 264, kStatusY = 446;

// Floating text box, view coordinates.
constexpr int32_t kTextBoxX = 30, kTextBoxY = 8, kTextBoxWidth = 460, kTextBoxHeight = 18;

// Figure sizes: one frame of each strip.
constexpr int32_t kWalkerWidth = 24, kWalkerHeight = 32, kWalkerFrames = 8;  // 0..3 right, 4..7 left
constexpr int32_t kBeetleWidth = 16, kBeetleHeight = 12, kBeetleFrames = 4;  // 0..1 right, 2..3 left
constexpr int32_t kBirdWidth = 24, kBirdHeight = 16, kBirdFrames = 8;        // 0..3 right, 4..7 left
constexpr int32_t kTreeWidth = 48, kTreeHeight = 64, kTreeFrames = 2;
constexpr int32_t kTileSize = 64;

// Layers: beetles crawl low, walkers and trees share a layer ordered by their feet, birds fly
// above them.
constexpr int32_t kBeetleLayer = 2;
constexpr int32_t kGroundLayer = 5;
constexpr int32_t kBirdLayer = 9;

// Colours of the frame picture that other parts of the demo rely on.
constexpr uint32_t kFrameColour = Rgb(46, 52, 70);
constexpr uint32_t kRimLight = Rgb(232, 196, 104);
constexpr uint32_t kRimDark = Rgb(120, 90, 40);
constexpr uint32_t kBarColour = Rgb(30, 34, 48);
constexpr uint32_t kLabelColour = Rgb(240, 232, 200);

std::vector<PointF> ViewPolygon();   // window coordinates
std::vector<PointF> ShapePolygon();  // window coordinates

}  // namespace layout

namespace ids {
constexpr const char* kFrame = "FRAME";
constexpr const char* kGrass = "GRASS";
constexpr const char* kWalkers[] = {"WALKER_RED", "WALKER_BLUE", "WALKER_GOLD"};
constexpr const char* kBeetle = "BEETLE";
constexpr const char* kBird = "BIRD";
constexpr const char* kTree = "TREE";
constexpr const char* kFlower = "FLOWER";
constexpr const char* kStone = "STONE";
constexpr const char* kAddButton = "BUTTON_ADD";
constexpr const char* kPauseToggle = "TOGGLE_PAUSE";
constexpr const char* kWatch = "ICON_EYE";
}  // namespace ids

}  // namespace kobu
