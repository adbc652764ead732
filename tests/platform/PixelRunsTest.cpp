// Row copies of every length across the distances at which a forward copy stalls (the
// destination a few bytes past the source modulo the page), between two pictures and within
// one: every pixel of the destination rectangle takes its source pixel, nothing else changes.
#include <gtest/gtest.h>

#include "platform/Bitmap.h"
#include "platform/PixelRuns.h"
#include "platform/Surface.h"

namespace kobu {
namespace {

// 1 MiB: each picture starts on a page boundary, and its rows are a page long.
constexpr int32_t kWidth = 1024, kHeight = 256;

Pixel Pattern(int32_t x, int32_t y, uint32_t salt) {
  return (static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u ^ salt) & 0xFFFFFF;
}

void Paint(Bitmap& b, uint32_t salt) {
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) b.Row(y)[x] = Pattern(x, y, salt);
}

struct RunCase {
  int32_t Width;
  int32_t Shift;  // destination column minus source column, in pixels
};

// Widths on both sides of the short runs and of a 128-byte block; shifts of a pixel or a few
// put the destination 4 to 124 bytes past the source.
const RunCase kCases[] = {{1, 1},    {7, 3},    {63, 1},  {64, 4},   {65, 2},   {70, 31},
                          {100, 8},  {257, 1},  {300, 5}, {333, 16}, {512, 7},  {900, 1},
                          {900, 30}, {901, 32}, {640, 0}, {640, -1}, {777, -3}, {96, 33}};

TEST(PixelRuns, CopiesBetweenPicturesAtShortPageDistances) {
  Bitmap source(kWidth, kHeight);
  Paint(source, 1);
  for (const RunCase& c : kCases) {
    if (c.Width + 80 > kWidth) continue;
    Bitmap dest(kWidth, kHeight);
    Paint(dest, 2);
    const int32_t sx = 40, dx = 40 + c.Shift;
    dest.Canvas().CopyRect({dx, 2, dx + c.Width, 6}, source, {sx, 2, sx + c.Width, 6});
    for (int32_t y = 0; y < 8; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const bool inside = y >= 2 && y < 6 && x >= dx && x < dx + c.Width;
        const Pixel want = inside ? Pattern(x - c.Shift, y, 1) : Pattern(x, y, 2);
        ASSERT_EQ(dest.Row(y)[x], want)
            << "width " << c.Width << " shift " << c.Shift << " at " << x << "," << y;
      }
    }
  }
}

TEST(PixelRuns, CopiesWithinOnePictureAtShortPageDistances) {
  // Rows further down and Shift pixels along lie 4 × Shift bytes past the source modulo the
  // page; down 0 overlaps the source in the same rows.
  for (const RunCase& c : kCases) {
    if (c.Width + 80 > kWidth) continue;
    for (const int32_t down : {0, 8}) {
      Bitmap b(kWidth, kHeight);
      Paint(b, 3);
      const int32_t sx = 40, dx = 40 + c.Shift;
      b.Canvas().CopyRect({dx, 2 + down, dx + c.Width, 6 + down}, b, {sx, 2, sx + c.Width, 6});
      for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
          const bool inside = y >= 2 + down && y < 6 + down && x >= dx && x < dx + c.Width;
          const Pixel want = inside ? Pattern(x - c.Shift, y - down, 3) : Pattern(x, y, 3);
          ASSERT_EQ(b.Row(y)[x], want) << "width " << c.Width << " shift " << c.Shift << " down " << down;
        }
      }
    }
  }
}

TEST(PixelRuns, CopiesOneRunOntoTwoPictures) {
  // Runs shorter than a vector, of whole vectors and between, and long ones at the distances
  // that stall: both destinations take exactly the run, and nothing beside it changes.
  Bitmap source(kWidth, kHeight);
  Paint(source, 4);
  for (const RunCase& c : kCases) {
    for (const int32_t width : {c.Width, c.Width % 24 + 1}) {
      if (width + 80 > kWidth) continue;
      Bitmap first(kWidth, kHeight), second(kWidth, kHeight);
      Paint(first, 5);
      Paint(second, 6);
      const int32_t sx = 40, dx = 40 + c.Shift;
      CopyPixelRunTwice(first.Row(3) + dx, second.Row(3) + dx + 1, source.Row(3) + sx,
                        static_cast<size_t>(width));
      for (int32_t x = 0; x < kWidth; ++x) {
        const Pixel onFirst = x >= dx && x < dx + width ? Pattern(x - c.Shift, 3, 4) : Pattern(x, 3, 5);
        const Pixel onSecond = x > dx && x <= dx + width ? Pattern(x - 1 - c.Shift, 3, 4) : Pattern(x, 3, 6);
        ASSERT_EQ(first.Row(3)[x], onFirst) << "width " << width << " shift " << c.Shift << " at " << x;
        ASSERT_EQ(second.Row(3)[x], onSecond) << "width " << width << " shift " << c.Shift << " at " << x;
      }
      for (const int32_t y : {2, 4}) {
        ASSERT_EQ(first.Row(y)[dx], Pattern(dx, y, 5));
        ASSERT_EQ(second.Row(y)[dx + 1], Pattern(dx + 1, y, 6));
      }
    }
  }
}

}  // namespace
}  // namespace kobu
