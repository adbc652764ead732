// Regions built up by long sequences of operations, rectangles added one at a time between
// reads, copies and cuts, against a grid of pixels that follows the same operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/Region.h"

namespace kobu {
namespace {

// Puts a region and a plain 40 by 40 grid of flags through the same random operations and compares
// the two. The grid is the reference, simple enough to trust by reading it. ExpectSame reads the
// region, so the random test skips it after most adds, letting several rectangles gather unread
// before a cut, copy or comparison meets them. The second test does the same with a few fixed
// rectangles whose results can be worked out by hand.
constexpr int32_t kSide = 40;

class PixelGrid {
 public:
  // Clips to the grid; an empty or inverted rectangle changes nothing, since the loops never
  // start.
  void Set(const Rect& r, bool on) {
    for (int32_t y = std::max(r.Top, 0); y < std::min(r.Bottom, kSide); ++y)
      for (int32_t x = std::max(r.Left, 0); x < std::min(r.Right, kSide); ++x) at(x, y) = on;
  }
  void KeepOnly(const Rect& r) {
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x)
        if (!(x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom)) at(x, y) = false;
  }
  bool Get(int32_t x, int32_t y) const { return cells_[static_cast<size_t>(y) * kSide + x]; }
  Rect Bounds() const {
    // Starts inside out, so the first set pixel replaces all four sides: a lone pixel (3, 5) gives
    // {3, 5, 4, 6}.
    Rect b{kSide, kSide, 0, 0};
    bool any = false;
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x)
        if (Get(x, y)) {
          any = true;
          b = {std::min(b.Left, x), std::min(b.Top, y), std::max(b.Right, x + 1), std::max(b.Bottom, y + 1)};
        }
    return any ? b : Rect{};
  }

 private:
  std::vector<char>::reference at(int32_t x, int32_t y) { return cells_[static_cast<size_t>(y) * kSide + x]; }
  std::vector<char> cells_ = std::vector<char>(kSide * kSide, 0);
};

void ExpectSame(const Region& region, const PixelGrid& grid, int step) {
  ASSERT_EQ(region.Bounds(), grid.Bounds()) << "step " << step;
  ASSERT_EQ(region.IsEmpty(), grid.Bounds().IsEmpty()) << "step " << step;
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x)
      ASSERT_EQ(region.Contains(x, y), grid.Get(x, y)) << x << "," << y << " step " << step;
  // The bands cover each pixel once.
  int64_t area = 0, expected = 0;
  // Contains cannot reveal overlapping rectangles, but the sum of areas can: two 2 x 2 squares
  // sharing a pixel add up to 8 against the grid's 7.
  for (const Rect& r : region.Rects()) area += int64_t{r.Width()} * r.Height();
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) expected += grid.Get(x, y);
  ASSERT_EQ(area, expected) << "step " << step;
}

TEST(RegionSequence, RectanglesAddedBetweenReadsCutsAndCopies) {
  std::mt19937 rng(5);
  const auto pick = [&](int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
  };
  for (int round = 0; round < 30; ++round) {
    Region region;
    PixelGrid grid;
    for (int step = 0; step < 60; ++step) {
      // Within the grid, so that the grid sees all of the region.
      const int32_t x = pick(0, kSide - 1), y = pick(0, kSide - 1);
      // Sizes start at 0, so empty rectangles occur too.
      const Rect r{x, y, std::min(kSide, x + pick(0, 15)), std::min(kSide, y + pick(0, 15))};
      const int what = pick(0, 9);
      if (what <= 4) {
        region.Unite(r);  // mostly adds, several in a row before anything reads them
        grid.Set(r, true);
        // Two adds in three go unchecked, so that the next operation meets them unread.
        if (pick(0, 2) != 0) continue;
      } else if (what == 5) {
        region.Subtract(r);
        grid.Set(r, false);
      } else if (what == 6) {
        region.Intersect(r);
        grid.KeepOnly(r);
      } else if (what == 7) {
        region.Subtract(region.Bounds());  // everything at once
        grid = PixelGrid();
      } else if (what == 8) {
        // The original is cleared before the copy is assigned back, so the pixels survive only if
        // the copy holds its own. The grid stays as it is.
        Region copy(region);
        region = Region();
        region = copy;
      } else {
        Region other;
        other.Unite(r);
        region.Unite(other);
        grid.Set(r, true);
      }
      ExpectSame(region, grid, step);
    }
    // The last step may have been an unchecked add; -1 marks this closing comparison.
    ExpectSame(region, grid, -1);
  }
}

TEST(RegionSequence, PendingRectanglesTakePartInEveryCombination) {
  Region a;
  a.Unite(Rect{0, 0, 10, 10}).Unite(Rect{5, 5, 20, 20});
  Region b;
  b.Unite(Rect{8, 8, 12, 12});
  EXPECT_TRUE(Region(a) == Region::FromRects(std::vector<Rect>{{0, 0, 10, 10}, {5, 5, 20, 20}}.data(), 2));
  Region cut(a);
  cut.Subtract(b);
  EXPECT_FALSE(cut.Contains(9, 9));
  // Right and bottom are exclusive, so (12, 12) lies just outside b.
  EXPECT_TRUE(cut.Contains(12, 12));
  Region both(a);
  both.Intersect(b);
  EXPECT_EQ(both.Bounds(), (Rect{8, 8, 12, 12}));
  Region moved(a);
  moved.Offset(100, 0);
  EXPECT_EQ(moved.Bounds(), (Rect{100, 0, 120, 20}));
  EXPECT_TRUE(moved.Contains(119, 19));
  // Comes last because it changes a itself; the cases above work on copies.
  a.Xor(b);
  EXPECT_FALSE(a.Contains(9, 9));
  EXPECT_TRUE(a.Contains(0, 0));
}

}  // namespace
}  // namespace kobu
