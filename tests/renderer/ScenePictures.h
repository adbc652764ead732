// The pictures of the renderer's test scenes, made in code: a frame picture, a background
// tile, strips whose frames share one transparency mask, strips whose frames each have a key
// colour and a mask of their own, and pictures one pixel wide or high.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fixture/ArchiveFixture.h"

namespace kobu::model {

struct StripInfo {
  std::string Id;
  int32_t FrameWidth = 0;
  int32_t Height = 0;
  int32_t Frames = 0;
};

// Opaque colours never equal a key colour: keys have blue 0xF0..0xFF and red 0xF0, opaque
// colours have red below 0xE0.
inline uint32_t OpaqueColour(uint32_t seed) {
  seed = seed * 2654435761u + 0x9E3779B9u;
  seed ^= seed >> 15;
  const uint32_t red = (seed & 0xFF) % 0xE0, green = (seed >> 8) & 0xFF, blue = (seed >> 16) & 0xFF;
  return red | (green << 8) | (blue << 16);
}

inline uint32_t KeyColour(uint32_t n) {
  return 0xF0u | ((n * 37u & 0xFFu) << 8) | ((0xF0u + (n & 0xF)) << 16);
}

// A strip whose frames share one mask and one key colour: pixel (x, y) of a frame is
// transparent where the mask says so, and the bottom-left pixel is always transparent.
inline std::vector<uint32_t> SharedMaskStrip(const StripInfo& s, uint32_t salt) {
  std::vector<uint32_t> colours(static_cast<size_t>(s.FrameWidth) * s.Frames * s.Height);
  const uint32_t key = KeyColour(salt);
  for (int32_t y = 0; y < s.Height; ++y) {
    for (int32_t fx = 0; fx < s.FrameWidth; ++fx) {
      const bool clear = (fx == 0 && y == s.Height - 1) || ((fx * 3 + y * 5 + salt) % 4 == 0);
      for (int32_t k = 0; k < s.Frames; ++k) {
        const int32_t x = k * s.FrameWidth + fx;
        colours[static_cast<size_t>(y) * s.FrameWidth * s.Frames + x] =
            clear ? key : OpaqueColour(salt * 7919u + static_cast<uint32_t>(x * 131 + y));
      }
    }
  }
  return colours;
}

// A strip whose frames each have their own key colour and mask.
inline std::vector<uint32_t> OwnMaskStrip(const StripInfo& s, uint32_t salt) {
  std::vector<uint32_t> colours(static_cast<size_t>(s.FrameWidth) * s.Frames * s.Height);
  for (int32_t k = 0; k < s.Frames; ++k) {
    const uint32_t key = KeyColour(salt + static_cast<uint32_t>(k) * 3);
    for (int32_t y = 0; y < s.Height; ++y) {
      for (int32_t fx = 0; fx < s.FrameWidth; ++fx) {
        const int32_t x = k * s.FrameWidth + fx;
        const bool clear = (fx == 0 && y == s.Height - 1) || ((fx + y * (k + 2) + salt) % 3 == 0);
        colours[static_cast<size_t>(y) * s.FrameWidth * s.Frames + x] =
            clear ? key : OpaqueColour(salt * 104729u + static_cast<uint32_t>(x * 17 + y * 1009));
      }
    }
  }
  return colours;
}

inline std::vector<uint32_t> Pattern(int32_t width, int32_t height, uint32_t salt) {
  std::vector<uint32_t> colours(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < colours.size(); ++i)
    colours[i] = OpaqueColour(salt * 31337u + static_cast<uint32_t>(i));
  return colours;
}

// The strips every scene may use.
inline const std::vector<StripInfo>& SceneStrips() {
  static const std::vector<StripInfo> strips = {
      {"WALK", 8, 6, 4},  // shared mask
      {"GEM", 5, 9, 3},   // a mask and key per frame
      {"BAR", 12, 4, 1}, {"THIN", 1, 5, 2}, {"FLAT", 6, 1, 2}, {"BLOCK", 10, 10, 2},
  };
  return strips;
}

// An archive holding the scene pictures: "FRAME" (window-sized), "TILE" (13 x 7), "WIDE" (a
// tile of 70 x 9, wide enough that restores read the tile itself), "BACK" (a whole untiled
// background of 120 x 90), "STAMP" (7 x 7 with a key colour) and the strips.
inline TestArchive& AddScenePictures(TestArchive& archive, int32_t windowWidth, int32_t windowHeight) {
  archive.Add("FRAME", windowWidth, windowHeight, Pattern(windowWidth, windowHeight, 1));
  archive.Add("TILE", 13, 7, Pattern(13, 7, 2));
  archive.Add("WIDE", 70, 9, Pattern(70, 9, 5));
  archive.Add("BACK", 120, 90, Pattern(120, 90, 3));
  archive.Add("STAMP", 7, 7, OwnMaskStrip(StripInfo{"STAMP", 7, 7, 1}, 4));
  uint32_t salt = 10;
  for (const StripInfo& s : SceneStrips()) {
    const bool shared = s.Id == "WALK" || s.Id == "BLOCK" || s.Id == "THIN";
    archive.Add(s.Id, s.FrameWidth * s.Frames, s.Height,
                shared ? SharedMaskStrip(s, salt) : OwnMaskStrip(s, salt));
    salt += 10;
  }
  return archive;
}

}  // namespace kobu::model
