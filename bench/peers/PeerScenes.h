// The scenes the engine is measured on against its peers. Each scene is made once, from a
// fixed seed, and written to a folder as pictures (BMP) and a text file of sprites and
// per-frame changes, so that every peer replays exactly the same changes:
//
//   scene <name>
//   view <width> <height>
//   workspace <width> <height>
//   sprite <width> <height> <frames> <strips>
//   sprites <count>
//   <x> <y> <layer> <frame> <strip>          one line per sprite, in creation order
//   frames <count>
//   f <changes>                               then one line per change:
//   m <sprite> <x> <y>                        move to (x, y)
//   a <sprite> <frame>                        show another frame
//   o <x> <y>                                 scroll: the view shows the workspace from (x, y)
//
// Pictures: tile.bmp (64 x 64, tiled over the workspace) and strip<size>_<k>.bmp (the frames
// side by side, magenta where transparent, so the bottom-left pixel of every frame is the key).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kobu::peers {

constexpr int32_t kViewWidth = 1280, kViewHeight = 720;
constexpr int32_t kTile = 64;
constexpr int32_t kFrames = 4, kStrips = 4, kLayers = 4;
constexpr uint32_t kKeyColour = 0xFF00FF;  // red in the low byte, as the archive fixture takes it

struct SceneSprite {
  int32_t X = 0, Y = 0, Layer = 0, Frame = 0, Strip = 0;
};

struct SceneChange {
  enum Kind : char { Move = 'm', Animate = 'a', Scroll = 'o' } What = Move;
  int32_t Sprite = 0;    // unused for a scroll
  int32_t X = 0, Y = 0;  // new position, or new offset; X is the new frame of Animate
};

struct Scene {
  std::string Name;
  int32_t WorkspaceWidth = kViewWidth, WorkspaceHeight = kViewHeight;
  int32_t SpriteSize = 32;
  std::vector<SceneSprite> Sprites;
  std::vector<std::vector<SceneChange>> Frames;
};

// The scenes by name: sparse, dense, animation, scroll, scale-100 .. scale-100000.
std::vector<std::string> SceneNames();
Scene MakeScene(const std::string& name, int32_t frames);

// Colours with red in the low byte, row by row from the top.
std::vector<uint32_t> StripColours(int32_t size, int32_t strip);
std::vector<uint32_t> TileColours();
std::string StripName(int32_t size, int32_t strip);  // "strip32_0"

// Writes <folder>/<name>.txt and the pictures it needs.
void WriteScene(const Scene& scene, const std::string& folder);

}  // namespace kobu::peers
