// Regions: polygons rasterised by pixel centres (even-odd), and the region algebra.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/Checked.h"
#include "platform/Error.h"
#include "platform/Region.h"

namespace kobu {
namespace {

Region Polygon(const std::vector<Point>& points) {
  return Region::FromPolygon(points.data(), points.size());
}

// Exactly the pixels of the region inside the box, as a picture of '#' and '.'.
std::vector<std::string> Picture(const Region& region, const Rect& box) {
  std::vector<std::string> rows;
  for (int32_t y = box.Top; y < box.Bottom; ++y) {
    std::string row;
    for (int32_t x = box.Left; x < box.Right; ++x) row += region.Contains(x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(PolygonRegion, SquareIsItsRectangle) {
  Region square = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(square, Region(Rect{0, 0, 10, 10}));
  EXPECT_EQ(square.Bounds(), (Rect{0, 0, 10, 10}));
  // The same square walked the other way round.
  EXPECT_EQ(Polygon({{0, 10}, {10, 10}, {10, 0}, {0, 0}}), Region(Rect{0, 0, 10, 10}));
  EXPECT_EQ(Polygon({{-3, 2}, {4, 2}, {4, 7}, {-3, 7}}), Region(Rect{-3, 2, 4, 7}));
}

TEST(PolygonRegion, TriangleTakesPixelsWhoseCentresLieInside) {
  // Centres (x + 1/2, y + 1/2) lie inside x + y < 10 when x + y <= 8; those with x + y = 9
  // lie on the slanted edge, a right edge of this triangle, and stay out.
  Region triangle = Polygon({{0, 0}, {10, 0}, {0, 10}});
  EXPECT_EQ(Picture(triangle, {0, 0, 10, 10}), (std::vector<std::string>{
                                                   "#########.",
                                                   "########..",
                                                   "#######...",
                                                   "######....",
                                                   "#####.....",
                                                   "####......",
                                                   "###.......",
                                                   "##........",
                                                   "#.........",
                                                   "..........",
                                               }));
}

TEST(PolygonRegion, CentresOnASharedEdgeGoToExactlyOneSide) {
  // Two triangles that split a square along its diagonal: the centres on the diagonal belong
  // to the one for which it is a left edge; together they cover the square once.
  Region upper = Polygon({{0, 0}, {10, 0}, {0, 10}});
  Region lower = Polygon({{10, 0}, {10, 10}, {0, 10}});
  for (int32_t y = 0; y < 10; ++y) EXPECT_TRUE(lower.Contains(9 - y, y)) << y;
  Region overlap = upper;
  overlap.Intersect(lower);
  EXPECT_TRUE(overlap.IsEmpty());
  Region both = upper;
  both.Unite(lower);
  EXPECT_EQ(both, Region(Rect{0, 0, 10, 10}));

  // A diamond whose four edges pass through pixel centres: centres on its left edges are in,
  // those on its right edges out.
  Region diamond = Polygon({{3, 0}, {6, 3}, {3, 6}, {0, 3}});
  EXPECT_EQ(Picture(diamond, {0, 0, 6, 6}), (std::vector<std::string>{
                                                "..#...",
                                                ".###..",
                                                "#####.",
                                                "#####.",
                                                ".###..",
                                                "..#...",
                                            }));
}

TEST(PolygonRegion, StarInOneStrokeLeavesItsCentreOut) {
  // A pentagram drawn point to point; by the even-odd rule its centre pentagon is outside.
  Region star = Polygon({{50, 0}, {79, 90}, {2, 35}, {97, 35}, {21, 90}});
  EXPECT_FALSE(star.Contains(50, 50));  // centre pentagon
  EXPECT_FALSE(star.Contains(45, 55));
  EXPECT_TRUE(star.Contains(50, 10));   // top point
  EXPECT_TRUE(star.Contains(10, 37));   // left point
  EXPECT_TRUE(star.Contains(88, 37));   // right point
  EXPECT_TRUE(star.Contains(26, 84));   // lower left point
  EXPECT_TRUE(star.Contains(74, 84));   // lower right point
  EXPECT_FALSE(star.Contains(50, 80));  // between the lower points
  EXPECT_FALSE(star.Contains(1, 35));
}

// A point-by-point even-odd test of a pixel centre; nullopt when the centre lies on an edge.
std::optional<bool> CentreInside(const std::vector<Point>& points, int32_t x, int32_t y) {
  // Doubled coordinates keep centres integral.
  const int64_t cx = 2 * int64_t{x} + 1, cy = 2 * int64_t{y} + 1;
  bool inside = false;
  for (size_t i = 0; i < points.size(); ++i) {
    const Point& a = points[i];
    const Point& b = points[(i + 1) % points.size()];
    int64_t ax = 2 * int64_t{a.X}, ay = 2 * int64_t{a.Y}, bx = 2 * int64_t{b.X}, by = 2 * int64_t{b.Y};
    if (ay == by) continue;  // centres never lie on a horizontal edge
    if ((cy < ay) == (cy < by)) continue;
    // Sign of the centre's side of the edge, scaled by (by - ay) so that it is exact.
    const int64_t side = (cx - ax) * (by - ay) - (bx - ax) * (cy - ay);
    if (side == 0) return std::nullopt;
    if ((side > 0) == (by > ay)) inside = !inside;
  }
  return inside;
}

TEST(PolygonRegion, RandomPolygonsMatchAPointByPointTest) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int32_t> coordinate(-5, 25);
  std::uniform_int_distribution<int32_t> corners(3, 9);
  for (int round = 0; round < 300; ++round) {
    std::vector<Point> points(corners(random));
    for (Point& p : points) p = {coordinate(random), coordinate(random)};
    Region region = Polygon(points);
    for (int32_t y = -6; y < 26; ++y)
      for (int32_t x = -6; x < 26; ++x) {
        std::optional<bool> expected = CentreInside(points, x, y);
        if (!expected) continue;
        ASSERT_EQ(region.Contains(x, y), *expected) << "round " << round << " at " << x << "," << y;
      }
  }
}

TEST(PolygonRegion, DegenerateAndHugePolygons) {
  EXPECT_TRUE(Region::FromPolygon(nullptr, 0).IsEmpty());
  EXPECT_TRUE(Polygon({{0, 0}, {10, 10}}).IsEmpty());
  EXPECT_TRUE(Polygon({{0, 0}, {5, 5}, {10, 10}}).IsEmpty());  // all on one line
  EXPECT_TRUE(Polygon({{0, 0}, {10, 0}, {20, 0}}).IsEmpty());
  // A rectangle over the whole coordinate range is one band, not billions of rows.
  const int32_t low = INT32_MIN + 1, high = INT32_MAX;
  Region everything = Polygon({{low, low}, {high, low}, {high, high}, {low, high}});
  EXPECT_EQ(everything, Region(Rect{low, low, high, high}));
  // A tall slanted one is rasterised exactly: on row 100000 the edge from (0, 0) to
  // (4000, 200000) lies at x = 0.02 * 100000.5 = 2000.01, so centre 1999.5 is in, 2000.5 out.
  Region tall = Polygon({{0, 0}, {4000, 200000}, {0, 200000}});
  EXPECT_TRUE(tall.Contains(1999, 100000));
  EXPECT_FALSE(tall.Contains(2000, 100000));
  EXPECT_FALSE(tall.Contains(0, 24));  // the edge reaches 0.5 only at row 25
  EXPECT_TRUE(tall.Contains(0, 25));
  EXPECT_EQ(tall.Bounds(), (Rect{0, 25, 4000, 200000}));
  // A slanted polygon that large is refused rather than rasterised for hours.
  EXPECT_THROW(Polygon({{0, low}, {high, high}, {low, high}}), PlatformError);
}

TEST(PolygonRegion, ExtremeCoordinatesGiveARegionOrARefusal) {
  // Any points at all: the result is a region within the points' box, or PlatformError.
  std::mt19937 random(99);
  std::uniform_int_distribution<int32_t> anywhere(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<int32_t> near(-3, 3);
  for (int round = 0; round < 200; ++round) {
    std::vector<Point> points(3 + round % 5);
    const int32_t baseX = anywhere(random), baseY = anywhere(random);
    for (Point& p : points) {
      // Mostly tiny polygons far out, some spanning everything.
      if (round % 3 == 0)
        p = {anywhere(random), anywhere(random)};
      else
        p = {static_cast<int32_t>(std::clamp<int64_t>(int64_t{baseX} + near(random), INT32_MIN, INT32_MAX)),
             static_cast<int32_t>(std::clamp<int64_t>(int64_t{baseY} + near(random), INT32_MIN, INT32_MAX))};
    }
    try {
      Region region = Polygon(points);
      if (region.IsEmpty()) continue;
      Rect bounds = region.Bounds();
      auto [minX, maxX] =
          std::minmax_element(points.begin(), points.end(), [](Point a, Point b) { return a.X < b.X; });
      auto [minY, maxY] =
          std::minmax_element(points.begin(), points.end(), [](Point a, Point b) { return a.Y < b.Y; });
      EXPECT_GE(bounds.Left, minX->X);
      EXPECT_LE(bounds.Right, maxX->X);
      EXPECT_GE(bounds.Top, minY->Y);
      EXPECT_LE(bounds.Bottom, maxY->Y);
    } catch (const PlatformError&) {
    }
  }
}

TEST(RegionAlgebra, CombinationsOfTwoOverlappingSquares) {
  const Region a(Rect{0, 0, 10, 10});
  const Region b(Rect{5, 5, 15, 15});
  struct Case {
    const char* Name;
    Region Result;
    std::vector<Rect> Expected;  // disjoint pieces whose union is expected
    bool (*Rule)(bool inA, bool inB);
  };
  Region unite = a, intersect = a, subtract = a, symmetric = a;
  unite.Unite(b);
  intersect.Intersect(b);
  subtract.Subtract(b);
  symmetric.Xor(b);
  Case cases[] = {
      {"union",
       unite,
       {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}},
       [](bool a, bool b) { return a || b; }},
      {"intersection", intersect, {{5, 5, 10, 10}}, [](bool a, bool b) { return a && b; }},
      {"difference", subtract, {{0, 0, 10, 5}, {0, 5, 5, 10}}, [](bool a, bool b) { return a && !b; }},
      {"symmetric difference",
       symmetric,
       {{0, 0, 10, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}, {5, 10, 15, 15}},
       [](bool a, bool b) { return a != b; }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Result, Region::FromRects(c.Expected.data(), c.Expected.size())) << c.Name;
    for (int32_t y = -1; y < 16; ++y)
      for (int32_t x = -1; x < 16; ++x)
        ASSERT_EQ(c.Result.Contains(x, y), c.Rule(a.Contains(x, y), b.Contains(x, y)))
            << c.Name << " at " << x << "," << y;
  }
  EXPECT_EQ(unite.Bounds(), (Rect{0, 0, 15, 15}));
  EXPECT_EQ(symmetric.Bounds(), (Rect{0, 0, 15, 15}));
}

TEST(RegionAlgebra, RectangleOverloadsAndSelfCombination) {
  Region r(Rect{0, 0, 4, 4});
  r.Xor(Rect{2, 2, 6, 6});
  EXPECT_FALSE(r.Contains(3, 3));
  EXPECT_TRUE(r.Contains(5, 5));
  r.Xor(r);
  EXPECT_TRUE(r.IsEmpty());
  Region s(Rect{0, 0, 4, 4});
  s.Unite(s);
  EXPECT_EQ(s, Region(Rect{0, 0, 4, 4}));
  s.Subtract(s);
  EXPECT_TRUE(s.IsEmpty());
  Region t(Rect{0, 0, 4, 4});
  t.Intersect(Rect{10, 10, 20, 20});
  EXPECT_TRUE(t.IsEmpty());
  EXPECT_EQ(t.Bounds(), Rect{});
  t.Unite(Rect{1, 1, 1, 5});  // an empty rectangle adds nothing
  EXPECT_TRUE(t.IsEmpty());
  t.Unite(Rect{1, 1, 2, 5}).Subtract(Rect{1, 2, 2, 3});
  EXPECT_EQ(t.Rects(), (std::vector<Rect>{{1, 1, 2, 2}, {1, 3, 2, 5}}));
}

TEST(RegionAlgebra, OffsetMovesEveryPixelAndRefusesOverflow) {
  std::vector<Rect> pieces{{0, 0, 10, 5}, {0, 5, 5, 10}};
  Region r = Region::FromRects(pieces.data(), pieces.size());
  r.Offset(3, -2);
  std::vector<Rect> moved{{3, -2, 13, 3}, {3, 3, 8, 8}};
  EXPECT_EQ(r, Region::FromRects(moved.data(), moved.size()));
  EXPECT_EQ(r.Bounds(), (Rect{3, -2, 13, 8}));
  Region far(Rect{0, 0, 10, 10});
  EXPECT_THROW(far.Offset(INT32_MAX - 5, 0), OverflowError);
  EXPECT_EQ(far, Region(Rect{0, 0, 10, 10}));  // unchanged by the refused move
  Region empty;
  empty.Offset(INT32_MAX, INT32_MAX);  // nothing to move
  EXPECT_TRUE(empty.IsEmpty());
}

TEST(RegionValue, CopiesAreDeepAndMovedFromRegionsStayUsable) {
  Region a(Rect{0, 0, 5, 5});
  Region b = a;
  b.Subtract(Rect{0, 0, 5, 1});
  EXPECT_TRUE(a.Contains(0, 0));
  EXPECT_FALSE(b.Contains(0, 0));
  Region c = std::move(a);
  EXPECT_TRUE(c.Contains(0, 0));
  EXPECT_TRUE(a.IsEmpty());  // NOLINT: moved-from regions are empty and usable
  a.Unite(Rect{1, 1, 2, 2});
  EXPECT_TRUE(a.Contains(1, 1));
  Region d(Rect{20, 20, 30, 30});
  d = std::move(c);
  EXPECT_TRUE(d.Contains(4, 4));
  EXPECT_FALSE(d.Contains(25, 25));
  EXPECT_TRUE(c.IsEmpty());  // NOLINT
  c.Xor(Rect{0, 0, 1, 1});
  EXPECT_EQ(c, Region(Rect{0, 0, 1, 1}));
  Region fromNothing = Region::FromRects(nullptr, 0);
  EXPECT_TRUE(fromNothing.IsEmpty());
  EXPECT_EQ(fromNothing, Region());
  EXPECT_EQ(Region(Rect{5, 5, 5, 9}), Region());
}

// A region's pieces, as it keeps them (merged bands and rectangles added since), cover
// exactly its pixels, whatever was done to it.
TEST(RegionAlgebra, PiecesCoverExactlyTheRegion) {
  std::mt19937 random(2203);
  const auto between = [&](int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(random);
  };
  for (int round = 0; round < 200; ++round) {
    Region region;
    for (int step = between(1, 8); step > 0; --step) {
      const Rect r{between(0, 20), between(0, 20), between(0, 24), between(0, 24)};
      switch (between(0, 3)) {
        case 0:
        case 1:
          region.Unite(r);
          break;
        case 2:
          region.Subtract(r);
          break;
        default:
          (void)region.Bounds();  // asks nothing of the bands
          break;
      }
    }
    std::vector<Rect> pieces;
    region.PiecesInto(pieces);
    const Region rebuilt = Region::FromRects(pieces.data(), pieces.size());
    ASSERT_TRUE(rebuilt == region) << "round " << round;
    for (const Rect& piece : pieces) ASSERT_FALSE(piece.IsEmpty());
  }
}

}  // namespace
}  // namespace kobu
