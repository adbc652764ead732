/*
 * Builds repeatable sprite scenes and writes them to a folder as bitmaps plus a text file of
 * starting places and changes frame by frame. MakeScene scatters the sprites, keeps a copy, and
 * lets a generator work through the frames, recording the resulting values in Frames. It then puts
 * the copy back, so Sprites describes the state before the first change. WriteScene only reads a
 * finished scene. Placement and movement draw from one generator, so an added or moved draw alters
 * what follows.
 */
#include "PeerScenes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>

#include "fixture/ArchiveFixture.h"

namespace kobu::peers {

namespace {

// Passed by reference, because a copy would repeat draws already made. The sequence is fixed by
// the seed, but the standard leaves the distribution's algorithm to the library, so another
// standard library may give other scenes.
class Dice {
 public:
  explicit Dice(uint32_t seed) : rng_(seed) {}
  int32_t Pick(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(rng_); }

 private:
  std::mt19937 rng_;
};

// N sprites at random places of the area (0, 0, width, height), random layers, frames and strips.
std::vector<SceneSprite> Scatter(Dice& dice, int32_t n, int32_t size, int32_t width, int32_t height) {
  std::vector<SceneSprite> sprites(static_cast<size_t>(n));
  for (SceneSprite& s : sprites) {
    s.X = dice.Pick(0, width - size);
    s.Y = dice.Pick(0, height - size);
    s.Layer = dice.Pick(0, kLayers - 1);
    s.Frame = dice.Pick(0, kFrames - 1);
    s.Strip = dice.Pick(0, kStrips - 1);
  }
  return sprites;
}

// A move of a few pixels, kept inside (0, 0, limitX, limitY); the sprite is updated.
SceneChange Nudge(Dice& dice, Scene& scene, int32_t i, int32_t limitX, int32_t limitY) {
  // The change records the absolute new place, not the distance, and later nudges of the same
  // sprite start from it.
  SceneSprite& s = scene.Sprites[static_cast<size_t>(i)];
  s.X = std::clamp(s.X + dice.Pick(-3, 3), 0, limitX - scene.SpriteSize);
  s.Y = std::clamp(s.Y + dice.Pick(-3, 3), 0, limitY - scene.SpriteSize);
  return {SceneChange::Move, i, s.X, s.Y};
}

// A tenth of the sprites (a different tenth each frame) move a few pixels.
void TenthMoves(Scene& scene, Dice& dice, int32_t frames) {
  const int32_t n = static_cast<int32_t>(scene.Sprites.size());
  for (int32_t f = 0; f < frames; ++f) {
    std::vector<SceneChange> changes;
    // Frame 13 moves sprites 3, 13, 23 and so on; ten frames in a row reach all of them once.
    for (int32_t i = f % 10; i < n; i += 10)
      changes.push_back(Nudge(dice, scene, i, scene.WorkspaceWidth, scene.WorkspaceHeight));
    scene.Frames.push_back(std::move(changes));
  }
}

void EveryFrameChanges(Scene& scene, int32_t frames) {
  for (int32_t f = 0; f < frames; ++f) {
    std::vector<SceneChange> changes;
    for (int32_t i = 0; i < static_cast<int32_t>(scene.Sprites.size()); ++i) {
      SceneSprite& s = scene.Sprites[static_cast<size_t>(i)];
      s.Frame = (s.Frame + 1) % kFrames;
      // Animate carries the new frame number in the X field; Y is unused.
      changes.push_back({SceneChange::Animate, i, s.Frame, 0});
    }
    scene.Frames.push_back(std::move(changes));
  }
}

// The view's offset runs over the workspace and bounces at its edges.
void Scrolls(Scene& scene, int32_t frames) {
  int32_t x = 0, y = 0, dx = 4, dy = 3;
  for (int32_t f = 0; f < frames; ++f) {
    // The next step is tested before it is taken, so the recorded offset stays in range as long as
    // there is room for a step back.
    if (x + dx < 0 || x + dx > scene.WorkspaceWidth - kViewWidth) dx = -dx;
    if (y + dy < 0 || y + dy > scene.WorkspaceHeight - kViewHeight) dy = -dy;
    x += dx, y += dy;
    scene.Frames.push_back({{SceneChange::Scroll, 0, x, y}});
  }
}

// One sprite a frame moves, always one that the view shows whole.
void SingleMoves(Scene& scene, Dice& dice, int32_t frames, int32_t side) {
  std::vector<int32_t> seen;
  const int32_t limitX = std::min(side, kViewWidth), limitY = std::min(side, kViewHeight);
  for (int32_t i = 0; i < static_cast<int32_t>(scene.Sprites.size()); ++i) {
    const SceneSprite& s = scene.Sprites[static_cast<size_t>(i)];
    if (s.X + scene.SpriteSize <= limitX && s.Y + scene.SpriteSize <= limitY) seen.push_back(i);
  }
  if (seen.empty()) throw std::runtime_error("no sprite in the view");
  for (int32_t f = 0; f < frames; ++f) {
    // 7919 is prime, so the sprites are visited in scattered order without a repeat until all had
    // a turn, unless their number is a multiple of it. With 100 seen, frames 0, 1 and 2 take 0, 19
    // and 38. The cast makes the product 64 bits wide on 64-bit platforms.
    const int32_t i = seen[static_cast<size_t>(f) * 7919 % seen.size()];
    // The limits are those of the visible part, so a nudged sprite stays wholly in view and the
    // list remains valid.
    scene.Frames.push_back({Nudge(dice, scene, i, limitX, limitY)});
  }
}

// 8 x 8 sprites, area 450 per sprite: a box overlaps one of 15 x 15 places of another box, so
// a sprite overlaps about half a neighbour on average, whatever N.
Scene ScaleScene(const std::string& name, int32_t n, int32_t frames, Dice& dice) {
  Scene scene;
  scene.Name = name;
  scene.SpriteSize = 8;
  // For N = 1000 this is the root of 450000, rounded up to 671.
  const int32_t side = static_cast<int32_t>(std::ceil(std::sqrt(450.0 * n)));
  // The workspace is never smaller than the view, but the sprites are scattered over the side by
  // side square alone, so a small N keeps its density.
  scene.WorkspaceWidth = std::max(side, kViewWidth);
  scene.WorkspaceHeight = std::max(side, kViewHeight);
  scene.Sprites = Scatter(dice, n, scene.SpriteSize, side, side);
  const std::vector<SceneSprite> start = scene.Sprites;
  SingleMoves(scene, dice, frames, side);
  scene.Sprites = start;
  return scene;
}

}  // namespace

std::vector<std::string> SceneNames() {
  return {"sparse", "dense", "animation", "scroll", "scale-100", "scale-1000", "scale-10000", "scale-100000"};
}

Scene MakeScene(const std::string& name, int32_t frames) {
  Dice dice(20261222);
  // Takes any number after the prefix, not just the listed names; std::stoi throws if there is
  // none.
  if (name.rfind("scale-", 0) == 0) return ScaleScene(name, std::stoi(name.substr(6)), frames, dice);
  Scene scene;
  scene.Name = name;
  if (name == "scroll") scene.WorkspaceWidth = scene.WorkspaceHeight = 4096;
  const int32_t n = (name == "dense" || name == "scroll") ? 10000 : 1000;
  if (name != "sparse" && name != "dense" && name != "animation" && name != "scroll")
    throw std::runtime_error("unknown scene " + name);
  scene.Sprites = Scatter(dice, n, scene.SpriteSize, scene.WorkspaceWidth, scene.WorkspaceHeight);
  const std::vector<SceneSprite> start = scene.Sprites;
  if (name == "animation")
    EveryFrameChanges(scene, frames);
  else if (name == "scroll")
    Scrolls(scene, frames);
  else
    TenthMoves(scene, dice, frames);
  scene.Sprites = start;  // the changes were worked out on a copy; the scene starts here
  return scene;
}

std::vector<uint32_t> StripColours(int32_t size, int32_t strip) {
  std::vector<uint32_t> colours(static_cast<size_t>(size) * size * kFrames);
  const int32_t width = size * kFrames, half = size / 2, radius = size / 2 - 1;
  for (int32_t y = 0; y < size; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const int32_t fx = x % size - half, fy = y - half, k = x / size;
      // For size 8 the centre is 4 and the radius 3. The lower left pixel gives 16 + 9 = 25, not
      // below 9, and so has the key colour.
      const bool inside = fx * fx + fy * fy < radius * radius;
      colours[static_cast<size_t>(y) * width + x] =
          inside ? 0x203040u * static_cast<uint32_t>(strip + 1) + static_cast<uint32_t>(k * 40 + y)
                 : kKeyColour;
    }
  }
  return colours;
}

std::vector<uint32_t> TileColours() {
  std::vector<uint32_t> tile(static_cast<size_t>(kTile) * kTile);
  for (size_t i = 0; i < tile.size(); ++i) tile[i] = static_cast<uint32_t>(i * 2654435761u) & 0x7F7F7F;
  return tile;
}

// Size 8 and strip 2 give strip8_2. The size in the name lets scenes with different sprite sizes
// share a folder.
std::string StripName(int32_t size, int32_t strip) {
  return std::string("strip").append(std::to_string(size)).append("_").append(std::to_string(strip));
}

namespace {

void WriteBmp(const std::string& path, int32_t width, int32_t height, const std::vector<uint32_t>& colours) {
  WriteFileBytes(path, MakeBmp24(width, height, colours));
}

// The counts come before the lines they cover. "a 5 3" means that sprite 5 shows frame 3, and "o"
// gives the view's new offset.
void WriteChanges(std::FILE* out, const Scene& scene) {
  std::fprintf(out, "frames %zu\n", scene.Frames.size());
  for (const auto& changes : scene.Frames) {
    std::fprintf(out, "f %zu\n", changes.size());
    for (const SceneChange& c : changes) {
      if (c.What == SceneChange::Move) std::fprintf(out, "m %d %d %d\n", c.Sprite, c.X, c.Y);
      if (c.What == SceneChange::Animate) std::fprintf(out, "a %d %d\n", c.Sprite, c.X);
      if (c.What == SceneChange::Scroll) std::fprintf(out, "o %d %d\n", c.X, c.Y);
    }
  }
}

}  // namespace

void WriteScene(const Scene& scene, const std::string& folder) {
  WriteBmp(folder + "/tile.bmp", kTile, kTile, TileColours());
  for (int32_t k = 0; k < kStrips; ++k)
    WriteBmp(folder + "/" + StripName(scene.SpriteSize, k) + ".bmp", scene.SpriteSize * kFrames,
             scene.SpriteSize, StripColours(scene.SpriteSize, k));
  const std::string path = folder + "/" + scene.Name + ".txt";
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (!out) throw std::runtime_error("cannot write " + path);
  std::fprintf(out, "scene %s\nview %d %d\nworkspace %d %d\nsprite %d %d %d %d\nsprites %zu\n",
               scene.Name.c_str(), kViewWidth, kViewHeight, scene.WorkspaceWidth, scene.WorkspaceHeight,
               scene.SpriteSize, scene.SpriteSize, kFrames, kStrips, scene.Sprites.size());
  // A sprite's position in this list is the number that the m and a lines refer to, so the order
  // must be kept.
  for (const SceneSprite& s : scene.Sprites)
    std::fprintf(out, "%d %d %d %d %d\n", s.X, s.Y, s.Layer, s.Frame, s.Strip);
  WriteChanges(out, scene);
  std::fclose(out);
}

}  // namespace kobu::peers
