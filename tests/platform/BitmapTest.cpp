// Bitmaps: sizes, white fill, resizing, pixel access, transparency and the bound surface.
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Surface.h"

namespace kobu {
namespace {

constexpr Pixel kRed = MakePixel(255, 0, 0);
constexpr Pixel kBlue = MakePixel(0, 0, 255);

TEST(Bitmap, NewBitmapIsWhite) {
  Bitmap bitmap(3, 2);
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Height(), 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(bitmap.GetPixel(x, y), kWhite);
  EXPECT_TRUE(Bitmap().IsEmpty());
  EXPECT_TRUE(Bitmap(0, 5).IsEmpty());
}

TEST(Bitmap, RefusesNegativeAndOverflowingSizes) {
  const std::pair<int32_t, int32_t> bad[] = {
      {-1, 5}, {5, -1}, {INT32_MIN, 1}, {INT32_MAX, INT32_MAX}, {65536, 65536}, {INT32_MAX, 1}};
  for (auto [width, height] : bad) {
    EXPECT_ANY_THROW(Bitmap(width, height)) << width << " x " << height;
    Bitmap kept(2, 2);
    kept.SetPixel(1, 1, kRed);
    EXPECT_ANY_THROW(kept.SetSize(width, height)) << width << " x " << height;
    EXPECT_EQ(kept.Width(), 2);  // a refused resize changes nothing
    EXPECT_EQ(kept.GetPixel(1, 1), kRed);
  }
}

TEST(Bitmap, ResizeKeepsTopLeftAndAddsWhite) {
  Bitmap bitmap(2, 2);
  bitmap.SetPixel(0, 0, kRed);
  bitmap.SetPixel(1, 1, kBlue);
  bitmap.SetSize(3, 3);
  EXPECT_EQ(bitmap.GetPixel(0, 0), kRed);
  EXPECT_EQ(bitmap.GetPixel(1, 1), kBlue);
  EXPECT_EQ(bitmap.GetPixel(2, 0), kWhite);
  EXPECT_EQ(bitmap.GetPixel(0, 2), kWhite);
  EXPECT_EQ(bitmap.GetPixel(2, 2), kWhite);
  bitmap.SetWidth(1);
  EXPECT_EQ(bitmap.Width(), 1);
  EXPECT_EQ(bitmap.GetPixel(0, 0), kRed);
  bitmap.SetHeight(0);
  EXPECT_TRUE(bitmap.IsEmpty());
  bitmap.SetSize(2, 2);
  EXPECT_EQ(bitmap.GetPixel(0, 0), kWhite);  // what was cut off does not come back
}

// A resize in kept storage shows what a resize shows: each pixel of the top-left part that
// both sizes share keeps its colour, every other pixel is white. Each step paints the whole
// picture first, a colour of its own for every pixel, so a row moved to a wrong place shows.
TEST(Bitmap, ResizeInKeptStorageKeepsTopLeftAndAddsWhite) {
  struct Steps {
    const char* Name;
    std::vector<std::pair<int32_t, int32_t>> Sizes;
  };
  const Steps cases[] = {
      {"narrower, then wider within the storage", {{8, 6}, {3, 6}, {8, 6}, {5, 9}}},
      {"shorter and taller", {{6, 8}, {6, 2}, {6, 7}, {2, 3}, {7, 3}}},
      {"grown past the storage", {{2, 2}, {5, 5}, {9, 1}, {1, 9}, {12, 12}}},
      {"to nothing and back", {{4, 4}, {0, 4}, {4, 0}, {3, 3}, {0, 0}, {2, 5}}},
  };
  const auto colour = [](int32_t step, int32_t x, int32_t y) {
    return MakePixel(static_cast<uint8_t>(x * 16 + step), static_cast<uint8_t>(y * 16), 7);
  };
  for (const Steps& steps : cases) {
    SCOPED_TRACE(steps.Name);
    Bitmap bitmap;
    int32_t width = 0, height = 0, step = 0;
    for (auto [w, h] : steps.Sizes) {
      SCOPED_TRACE(::testing::Message() << w << " x " << h);
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) bitmap.SetPixel(x, y, colour(step, x, y));
      bitmap.SetSizeInStorage(w, h);
      ASSERT_EQ(bitmap.Width(), w);
      ASSERT_EQ(bitmap.Height(), h);
      EXPECT_EQ(bitmap.Canvas().Width(), w);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          ASSERT_EQ(bitmap.GetPixel(x, y), x < width && y < height ? colour(step, x, y) : kWhite)
              << "(" << x << ", " << y << ")";
      width = w, height = h, ++step;
    }
  }
  Bitmap kept(2, 2);
  EXPECT_ANY_THROW(kept.SetSizeInStorage(-1, 1));
  EXPECT_EQ(kept.Width(), 2);
}

TEST(Bitmap, PixelAccessOutsideReadsBlackAndWritesNothing) {
  Bitmap bitmap(2, 2);
  const Point outside[] = {{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {INT32_MIN, INT32_MAX}};
  for (Point p : outside) {
    EXPECT_EQ(bitmap.GetPixel(p.X, p.Y), kBlack);
    bitmap.SetPixel(p.X, p.Y, kRed);
  }
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x) EXPECT_EQ(bitmap.GetPixel(x, y), kWhite);
  EXPECT_EQ(bitmap.Row(1)[0], kWhite);
}

TEST(Bitmap, TransparentPixelIsFixedOrBottomLeft) {
  Bitmap bitmap(3, 2);
  bitmap.SetPixel(0, 1, kBlue);
  EXPECT_EQ(bitmap.GetTransparentMode(), TransparentMode::Auto);
  EXPECT_EQ(bitmap.TransparentPixel(), kBlue);
  bitmap.SetTransparentColour(kRed);
  EXPECT_EQ(bitmap.GetTransparentMode(), TransparentMode::Fixed);
  EXPECT_EQ(bitmap.TransparentPixel(), kRed);
  bitmap.SetTransparentMode(TransparentMode::Auto);
  bitmap.SetSize(3, 3);  // the bottom-left pixel is now a new, white one
  EXPECT_EQ(bitmap.TransparentPixel(), kWhite);
}

TEST(Bitmap, CopiesTakePixelsAndTransparencyButNotSurfaceState) {
  Bitmap original(2, 1);
  original.SetPixel(0, 0, kRed);
  original.SetTransparent(true);
  original.SetTransparentColour(kBlue);
  original.Canvas().SetBrushColour(kBlue);
  Bitmap copy(original);
  EXPECT_EQ(copy.GetPixel(0, 0), kRed);
  EXPECT_TRUE(copy.Transparent());
  EXPECT_EQ(copy.TransparentPixel(), kBlue);
  EXPECT_EQ(copy.Canvas().BrushColour(), kWhite);
  copy.SetPixel(0, 0, kWhite);
  EXPECT_EQ(original.GetPixel(0, 0), kRed);  // deep copy
  Bitmap assigned(5, 5);
  assigned.Canvas().SetPenColour(kRed);
  assigned = original;
  EXPECT_EQ(assigned.Width(), 2);
  EXPECT_EQ(assigned.Canvas().PenColour(), kRed);
  assigned.Canvas().FillRect({0, 0, 2, 1});
  EXPECT_EQ(assigned.GetPixel(1, 0), kWhite);
  EXPECT_EQ(original.GetPixel(1, 0), kWhite);
}

TEST(Bitmap, SurfaceFollowsResizesAndMoves) {
  Bitmap bitmap(2, 2);
  Surface& surface = bitmap.Canvas();
  bitmap.SetSize(40, 30);
  EXPECT_EQ(surface.Width(), 40);
  EXPECT_EQ(surface.Height(), 30);
  surface.SetBrushColour(kRed);
  surface.FillRect({30, 20, 40, 30});
  EXPECT_EQ(bitmap.GetPixel(39, 29), kRed);
  EXPECT_EQ(bitmap.GetPixel(29, 29), kWhite);

  // Move assignment: the target keeps its surface object, bound to the pixels it takes.
  Bitmap other(4, 4);
  other.SetPixel(3, 3, kBlue);
  Surface& kept = other.Canvas();
  other = std::move(bitmap);
  EXPECT_TRUE(bitmap.IsEmpty());  // NOLINT: moved from
  EXPECT_EQ(bitmap.Canvas().Width(), 0);
  EXPECT_EQ(&other.Canvas(), &kept);
  EXPECT_EQ(kept.Width(), 40);
  EXPECT_EQ(kept.GetPixel(39, 29), kRed);
  // Move construction: the surface goes along; the moved-from bitmap can still draw.
  Bitmap moved(std::move(other));
  EXPECT_EQ(moved.Canvas().GetPixel(39, 29), kRed);
  other.SetSize(1, 1);  // NOLINT: a moved-from bitmap is usable
  other.Canvas().SetBrushColour(kBlue);
  other.Canvas().FillRect({0, 0, 1, 1});
  EXPECT_EQ(other.GetPixel(0, 0), kBlue);
}

}  // namespace
}  // namespace kobu
