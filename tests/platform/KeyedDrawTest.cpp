// Drawing with a transparent colour over rows of every length and every mix of transparent
// and opaque pixels (the copy works on groups of pixels at a time): each destination pixel
// keeps its colour exactly where the source pixel has the transparent colour, whatever the
// source's top byte.
#include <gtest/gtest.h>

#include <random>

#include "platform/Bitmap.h"
#include "platform/Surface.h"

namespace kobu {
namespace {

TEST(KeyedDraw, EveryRowLengthAndMixOfTransparentPixels) {
  std::mt19937 rng(11);
  const Pixel key = 0x00FF00FF;
  for (int32_t width = 1; width <= 41; ++width) {
    for (int round = 0; round < 6; ++round) {
      Bitmap sprite(width, 3);
      for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < width; ++x) {
          // Runs of transparent pixels and single ones, some with a top byte of their own.
          const uint32_t roll = rng() % 4;
          const Pixel top = (rng() % 2) ? 0xAB000000u : 0;
          sprite.SetPixel(x, y, roll == 0 ? (key | top) : (roll == 1 ? key : (rng() & 0xFFFFFF) | top));
        }
      }
      sprite.SetTransparentColour(key);
      sprite.SetTransparent(true);
      Bitmap target(width + 10, 5);
      for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < width + 10; ++x) target.SetPixel(x, y, 0x100000u * y + x);
      const Bitmap before = target;
      target.Canvas().Draw(3, 1, sprite);
      for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < width + 10; ++x) {
          const bool under = x >= 3 && x < 3 + width && y >= 1 && y < 4;
          const Pixel source = under ? sprite.GetPixel(x - 3, y - 1) : 0;
          const bool opaque = under && (source & 0xFFFFFF) != (key & 0xFFFFFF);
          ASSERT_EQ(target.GetPixel(x, y), opaque ? source : before.GetPixel(x, y))
              << "width " << width << " at " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kobu
