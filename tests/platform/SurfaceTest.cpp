// Drawing surfaces: copies (same size, stretched, clipped, reading outside the source, within
// one picture), transparent drawing, fills, rectangles, rounded rectangles and lines. Every
// expected picture is worked out by hand from the drawing's rule.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Region.h"
#include "platform/Surface.h"

namespace kobu {
namespace {

using Picture = std::vector<std::string>;

// One letter per colour in the pictures below.
const std::map<char, Pixel> kPalette = {
    {'.', kWhite},
    {'k', kBlack},
    {'r', MakePixel(255, 0, 0)},
    {'g', MakePixel(0, 255, 0)},
    {'b', MakePixel(0, 0, 255)},
    {'y', MakePixel(255, 255, 0)},
    {'c', MakePixel(0, 255, 255)},
    {'m', MakePixel(255, 0, 255)},
    {'P', MakePixel(96, 96, 96)},
    {'B', MakePixel(224, 224, 224)},
};
Pixel Colour(char letter) {
  return kPalette.at(letter);
}

Bitmap FromPicture(const Picture& rows) {
  Bitmap bitmap(static_cast<int32_t>(rows.at(0).size()), static_cast<int32_t>(rows.size()));
  for (int32_t y = 0; y < bitmap.Height(); ++y)
    for (int32_t x = 0; x < bitmap.Width(); ++x) bitmap.SetPixel(x, y, Colour(rows[y][x]));
  return bitmap;
}

Picture ToPicture(const Bitmap& bitmap) {
  Picture rows;
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    std::string row;
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      char letter = '?';
      for (const auto& [key, value] : kPalette)
        if (value == bitmap.GetPixel(x, y)) letter = key;
      row += letter;
    }
    rows.push_back(row);
  }
  return rows;
}

const Picture kSource = {
    "rgby",
    "bcmr",
    "gyrb",
};

TEST(SurfaceCopy, SameSizeCopyLandsWhereAsked) {
  Bitmap source = FromPicture(kSource);
  Bitmap target(6, 4);
  target.Canvas().CopyRect({1, 1, 4, 3}, source, {1, 0, 4, 2});
  EXPECT_EQ(ToPicture(target), (Picture{
                                   "......",
                                   ".gby..",
                                   ".cmr..",
                                   "......",
                               }));
}

TEST(SurfaceCopy, PixelsOutsideTheSourceReadBlack) {
  Bitmap source = FromPicture(kSource);
  Bitmap target(6, 5);
  target.Canvas().CopyRect({0, 0, 6, 5}, source, {-1, -1, 5, 4});
  EXPECT_EQ(ToPicture(target), (Picture{
                                   "kkkkkk",
                                   "krgbyk",
                                   "kbcmrk",
                                   "kgyrbk",
                                   "kkkkkk",
                               }));
  Bitmap far(2, 2);
  far.Canvas().CopyRect({0, 0, 2, 2}, source, {INT32_MIN, INT32_MAX - 2, INT32_MIN + 2, INT32_MAX});
  EXPECT_EQ(ToPicture(far), (Picture{"kk", "kk"}));
}

TEST(SurfaceCopy, NeverWritesOutsideTheDestination) {
  Bitmap source = FromPicture(kSource);
  Bitmap target(3, 2);
  target.Canvas().CopyRect({-2, -1, 2, 2}, source, {0, 0, 4, 3});
  EXPECT_EQ(ToPicture(target), (Picture{"mr.", "rb."}));
  target.Canvas().CopyRect({2, 1, INT32_MAX, INT32_MAX}, source, {0, 0, 4, 3});  // stretched, mostly off
  EXPECT_EQ(target.GetPixel(2, 1), Colour('r'));
}

TEST(SurfaceCopy, StretchSamplesPixelCentres) {
  // Destination column i takes source column floor((i + 1/2) * sourceWidth / destWidth):
  // 3 -> 5 columns gives 0 0 1 2 2; 4 -> 2 gives 1 3; rows 3 -> 1 gives row 1.
  Bitmap source = FromPicture(kSource);
  Bitmap wide(5, 3);
  wide.Canvas().CopyRect({0, 0, 5, 3}, source, {0, 0, 3, 3});
  EXPECT_EQ(ToPicture(wide), (Picture{"rrgbb", "bbcmm", "ggyrr"}));
  Bitmap small(2, 1);
  small.Canvas().CopyRect({0, 0, 2, 1}, source, {0, 0, 4, 3});
  EXPECT_EQ(ToPicture(small), (Picture{"cr"}));
  Bitmap doubled(4, 2);
  doubled.Canvas().CopyRect({0, 0, 4, 2}, source, {2, 1, 4, 2});
  EXPECT_EQ(ToPicture(doubled), (Picture{"mmrr", "mmrr"}));
  // A stretched copy reading past the source's edge reads black there.
  Bitmap edge(8, 1);
  edge.Canvas().CopyRect({0, 0, 8, 1}, source, {2, 0, 6, 1});
  EXPECT_EQ(ToPicture(edge), (Picture{"bbyykkkk"}));
}

TEST(SurfaceCopy, EmptyOrNegativeRectanglesCopyNothing) {
  Bitmap source = FromPicture(kSource);
  const std::pair<Rect, Rect> cases[] = {
      {{3, 0, 0, 2}, {0, 0, 3, 2}}, {{0, 0, 3, 2}, {3, 0, 0, 2}}, {{0, 2, 3, 0}, {0, 0, 3, 2}},
      {{0, 0, 0, 2}, {0, 0, 3, 2}}, {{0, 0, 3, 2}, {0, 0, 3, 0}},
  };
  for (auto [dest, src] : cases) {
    Bitmap target(3, 2);
    target.Canvas().CopyRect(dest, source, src);
    EXPECT_EQ(ToPicture(target), (Picture{"...", "..."}));
  }
}

TEST(SurfaceCopy, HonoursTheClipRegion) {
  Bitmap source(5, 4);
  source.Canvas().SetBrushColour(Colour('r'));
  source.Canvas().FillRect({0, 0, 5, 4});
  Bitmap target(5, 4);
  std::vector<Rect> pieces{{0, 0, 2, 4}, {2, 3, 5, 4}};  // an L
  target.Canvas().SelectClip(Region::FromRects(pieces.data(), pieces.size()));
  target.Canvas().CopyRect({0, 0, 5, 4}, source, {0, 0, 5, 4});
  EXPECT_EQ(ToPicture(target), (Picture{"rr...", "rr...", "rr...", "rrrrr"}));
  Bitmap green = FromPicture({"gg", "gg"});
  target.Canvas().CopyRect({0, 0, 5, 4}, green, {0, 0, 2, 2});  // stretched, clipped alike
  target.Canvas().RemoveClip();
  target.Canvas().CopyRect({4, 0, 5, 1}, source, {0, 0, 1, 1});
  EXPECT_EQ(ToPicture(target), (Picture{"gg..r", "gg...", "gg...", "ggggg"}));
}

TEST(SurfaceCopy, OverlappingCopyWithinOnePicture) {
  const Picture row = {"rgbycm.."};
  struct Case {
    Rect Dest, Src;
    Picture Expected;
  };
  const Case cases[] = {
      {{2, 0, 8, 1}, {0, 0, 6, 1}, {"rgrgbycm"}},  // to the right
      {{0, 0, 6, 1}, {2, 0, 8, 1}, {"bycm...."}},  // to the left
      {{0, 0, 8, 1}, {0, 0, 4, 1}, {"rrggbbyy"}},  // stretched over itself
  };
  for (const Case& c : cases) {
    Bitmap bitmap = FromPicture(row);
    bitmap.Canvas().CopyRect(c.Dest, bitmap, c.Src);
    EXPECT_EQ(ToPicture(bitmap), c.Expected);
  }
  // Two-dimensional moves, reading past the picture's edge, with and without clip pieces.
  struct Move {
    const char* Name;
    Rect Dest, Src;
    std::vector<Rect> Clip;
    Picture Expected;
  };
  const Move moves[] = {
      {"down right", {1, 1, 5, 4}, {0, 0, 4, 3}, {}, {"rgby", "brgb", "gbcm"}},
      // The lower piece reads pixels that the upper one overwrites.
      {"down right, clipped to two bands",
       {1, 1, 5, 4},
       {0, 0, 4, 3},
       {{0, 1, 4, 2}, {1, 2, 3, 3}},
       {"rgby", "brgb", "gbcb"}},
      {"up left", {0, 0, 4, 3}, {1, 1, 5, 4}, {}, {"cmrk", "yrbk", "kkkk"}},
      {"up left, clipped to rows 0 and 2",
       {0, 0, 4, 3},
       {1, 1, 5, 4},
       {{0, 0, 4, 1}, {0, 2, 4, 3}},
       {"cmrk", "bcmr", "kkkk"}},
      {"up left, clipped to columns 0 and 1",
       {0, 0, 4, 3},
       {1, 1, 5, 4},
       {{0, 0, 2, 3}},
       {"cmby", "yrmr", "kkrb"}},
      {"down left, clipped",
       {0, 1, 4, 4},
       {1, 0, 5, 3},
       {{0, 0, 1, 3}, {2, 0, 4, 3}},
       {"rgby", "gcyk", "cyrk"}},
  };
  for (const Move& m : moves) {
    Bitmap bitmap = FromPicture(kSource);
    if (!m.Clip.empty()) bitmap.Canvas().SelectClip(Region::FromRects(m.Clip.data(), m.Clip.size()));
    bitmap.Canvas().CopyRect(m.Dest, bitmap, m.Src);
    EXPECT_EQ(ToPicture(bitmap), m.Expected) << m.Name;
  }
  Bitmap column = FromPicture({"r", "g", "b", "y", "."});
  column.Canvas().CopyRect({0, 1, 1, 5}, column.Canvas(), {0, 0, 1, 4});
  EXPECT_EQ(ToPicture(column), (Picture{"r", "r", "g", "b", "y"}));
}

TEST(SurfaceDraw, LeavesOutTheTransparentColour) {
  const Picture sprite = {
      "gmg", "mgm",
      "bmg",  // bottom-left: b
  };
  struct Case {
    const char* Name;
    bool Transparent;
    std::optional<char> Fixed;
    Picture Expected;
  };
  const Case cases[] = {
      {"opaque", false, std::nullopt, {"....", ".gmg", ".mgm", ".bmg"}},
      {"automatic", true, std::nullopt, {"....", ".gmg", ".mgm", "..mg"}},
      {"fixed", true, 'g', {"....", "..m.", ".m.m", ".bm."}},
      {"fixed, absent", true, 'y', {"....", ".gmg", ".mgm", ".bmg"}},
  };
  for (const Case& c : cases) {
    Bitmap bitmap = FromPicture(sprite);
    bitmap.SetTransparent(c.Transparent);
    if (c.Fixed) bitmap.SetTransparentColour(Colour(*c.Fixed));
    Bitmap target(4, 4);
    target.Canvas().Draw(1, 1, bitmap);
    EXPECT_EQ(ToPicture(target), c.Expected) << c.Name;
  }
}

TEST(SurfaceDraw, ClipsToTargetAndClipRegionAndDrawsOntoItself) {
  Bitmap bitmap = FromPicture({"rgb", "ymk", "crb"});
  bitmap.SetTransparent(true);  // bottom-left c is left out
  Bitmap target(3, 4);
  target.Canvas().SelectClip(Region(Rect{0, 0, 2, 4}));
  target.Canvas().Draw(0, 1, bitmap);
  EXPECT_EQ(ToPicture(target), (Picture{"...", "rg.", "ym.", ".r."}));
  target.Canvas().Draw(INT32_MAX, INT32_MIN, bitmap);  // nowhere on the target
  target.Canvas().Draw(-3, 0, bitmap);
  EXPECT_EQ(ToPicture(target), (Picture{"...", "rg.", "ym.", ".r."}));

  Bitmap self = FromPicture({"rgb.", "ymk.", "crb."});
  self.SetTransparent(true);
  self.Canvas().Draw(1, 0, self);
  EXPECT_EQ(ToPicture(self), (Picture{"rrgb", "yymk", "crrb"}));
}

TEST(SurfaceFill, FillAndRectangleUseBrushAndPen) {
  Bitmap target(7, 6);
  Surface& s = target.Canvas();
  s.SetBrushColour(Colour('B'));
  s.SetPenColour(Colour('P'));
  s.Rectangle({1, 1, 6, 5});
  EXPECT_EQ(ToPicture(target), (Picture{
                                   ".......",
                                   ".PPPPP.",
                                   ".PBBBP.",
                                   ".PBBBP.",
                                   ".PPPPP.",
                                   ".......",
                               }));
  s.SetBrushColour(Colour('r'));
  s.SelectClip(Region(Rect{0, 0, 3, 3}));
  s.FillRect({-5, -5, 100, 100});
  s.RemoveClip();
  s.SetPenColour(Colour('g'));
  s.Rectangle({5, 3, 7, 6});  // two pixels wide: outline only
  s.Rectangle({0, 5, 1, 6});
  s.Rectangle({3, 3, 3, 9});  // empty: nothing
  EXPECT_EQ(ToPicture(target), (Picture{
                                   "rrr....",
                                   "rrrPPP.",
                                   "rrrBBP.",
                                   ".PBBBgg",
                                   ".PPPPgg",
                                   "g....gg",
                               }));
}

TEST(SurfaceFill, RoundRectCutsCornersAsTheEllipseDoes) {
  // With 7 x 7 corner ellipses the ellipse centre lies 3.5 pixels in from each side; a pixel
  // is inside when its centre is within the ellipse (dx² + dy² <= 3.5²). Row 0 keeps x >= 2,
  // row 1 x >= 1, row 2 onwards everything. Pixels of the shape that touch a pixel outside it
  // (left, right, above or below) are the pen outline.
  Bitmap target(12, 11);
  Surface& s = target.Canvas();
  s.SetBrushColour(Colour('B'));
  s.SetPenColour(Colour('P'));
  s.RoundRect({1, 0, 11, 10}, 7, 7);
  EXPECT_EQ(ToPicture(target), (Picture{
                                   "...PPPPPP...",
                                   "..PBBBBBBP..",
                                   ".PBBBBBBBBP.",
                                   ".PBBBBBBBBP.",
                                   ".PBBBBBBBBP.",
                                   ".PBBBBBBBBP.",
                                   ".PBBBBBBBBP.",
                                   ".PBBBBBBBBP.",
                                   "..PBBBBBBP..",
                                   "...PPPPPP...",
                                   "............",
                               }));
}

TEST(SurfaceFill, RoundRectWithSmallAndOversizedEllipses) {
  struct Case {
    const char* Why;
    Rect Box;
    int32_t EllipseWidth, EllipseHeight;
    Picture Expected;
  };
  const Case cases[] = {
      // Ellipse centre 1.5 in, radius 1.5: the corner pixel's centre is √2 ≈ 1.41 away, inside.
      {"3 x 3 cuts nothing", {0, 0, 5, 4}, 3, 3, {"PPPPP", "PBBBP", "PBBBP", "PPPPP"}},
      // Centre 2 in, radius 2: the corner pixel's centre is ≈ 2.12 away, its neighbours ≈ 1.58.
      {"4 x 4 cuts the corner pixels", {0, 0, 5, 4}, 4, 4, {".PPP.", "PBBBP", "PBBBP", ".PPP."}},
      {"no ellipse is a rectangle", {0, 0, 5, 4}, 0, 0, {"PPPPP", "PBBBP", "PBBBP", "PPPPP"}},
      // Taken as the 5 x 5 disc: centre (2.5, 2.5), radius 2.5; row 0 (dy 2) keeps |dx| <= 1.5,
      // row 1 (dy 1) |dx| <= 2.29, which is the whole row.
      {"oversized is the box's ellipse", {0, 0, 5, 5}, 50, 50, {".PPP.", "PBBBP", "PBBBP", "PBBBP", ".PPP."}},
  };
  for (const Case& c : cases) {
    Bitmap target(c.Box.Right, c.Box.Bottom);
    target.Canvas().SetBrushColour(Colour('B'));
    target.Canvas().SetPenColour(Colour('P'));
    target.Canvas().RoundRect(c.Box, c.EllipseWidth, c.EllipseHeight);
    EXPECT_EQ(ToPicture(target), c.Expected) << c.Why;
  }
}

TEST(SurfaceFill, RoundRectHonoursTheClip) {
  Bitmap target(12, 11);
  Surface& s = target.Canvas();
  s.SetBrushColour(Colour('B'));
  s.SetPenColour(Colour('P'));
  s.SelectClip(Region(Rect{0, 0, 6, 3}));
  s.RoundRect({1, 0, 11, 10}, 7, 7);
  EXPECT_EQ(ToPicture(target)[0], "...PPP......");
  EXPECT_EQ(ToPicture(target)[2], ".PBBBB......");
  EXPECT_EQ(ToPicture(target)[3], "............");
}

TEST(SurfaceLine, IncludesBothEndsAndRoundsHalfUp) {
  struct Case {
    Point From, To;
    Picture Expected;
  };
  // (0,0)-(5,2): y = 0, 0.4, 0.8, 1.2, 1.6, 2 -> 0 0 1 1 2 2.
  const Case cases[] = {
      {{0, 0}, {5, 2}, {"gg....", "..gg..", "....gg"}},
      {{5, 2}, {0, 0}, {"gg....", "..gg..", "....gg"}},
      {{1, 0}, {1, 2}, {".g....", ".g....", ".g...."}},
      {{3, 1}, {3, 1}, {"......", "...g..", "......"}},
      {{0, 2}, {2, 0}, {"..g...", ".g....", "g....."}},
      {{-3, 1}, {100, 1}, {"......", "gggggg", "......"}},
      {{INT32_MIN, 0}, {INT32_MAX, 0}, {"gggggg", "......", "......"}},
  };
  for (const Case& c : cases) {
    Bitmap target(6, 3);
    target.Canvas().SetPenColour(Colour('g'));
    target.Canvas().Line(c.From.X, c.From.Y, c.To.X, c.To.Y);
    EXPECT_EQ(ToPicture(target), c.Expected)
        << c.From.X << "," << c.From.Y << " to " << c.To.X << "," << c.To.Y;
  }
}

TEST(SurfacePixels, ScopedClipPutsBackThePreviousClip) {
  Bitmap target(4, 1);
  Surface& s = target.Canvas();
  s.SetBrushColour(Colour('r'));
  s.SelectClip(Region(Rect{0, 0, 2, 1}));
  {
    Region right(Rect{3, 0, 4, 1});
    ScopedClip clip(s, &right);
    s.FillRect({0, 0, 4, 1});
    {
      ScopedClip none(s, nullptr);
      EXPECT_EQ(s.Clip(), nullptr);
    }
    ASSERT_NE(s.Clip(), nullptr);
    EXPECT_EQ(*s.Clip(), right);
  }
  EXPECT_EQ(ToPicture(target), (Picture{"...r"}));
  ASSERT_NE(s.Clip(), nullptr);
  EXPECT_EQ(*s.Clip(), Region(Rect{0, 0, 2, 1}));
  s.RemoveClip();
  { ScopedClip clip(s, nullptr); }
  EXPECT_EQ(s.Clip(), nullptr);
}

TEST(SurfacePixels, SetPixelHonoursClipAndWindowStride) {
  // A surface over pixels with rows 4 apart, 3 wide: the fourth column is never touched.
  std::vector<Pixel> pixels(8, Colour('y'));
  Surface s(pixels.data(), 3, 2, 4);
  s.SetBrushColour(Colour('r'));
  s.FillRect({0, 0, 10, 10});
  s.SelectClip(Region(Rect{1, 0, 2, 2}));
  s.SetPixel(0, 0, Colour('b'));
  s.SetPixel(1, 1, Colour('b'));
  EXPECT_EQ(pixels, (std::vector<Pixel>{Colour('r'), Colour('r'), Colour('r'), Colour('y'), Colour('r'),
                                        Colour('b'), Colour('r'), Colour('y')}));
  EXPECT_EQ(s.GetPixel(1, 1), Colour('b'));
  EXPECT_EQ(s.GetPixel(3, 0), kBlack);
  EXPECT_ANY_THROW(Surface(pixels.data(), 5, 2, 4));
  Surface none;
  none.FillRect({0, 0, 5, 5});
  none.Line(0, 0, 5, 5);
  none.TextOut(0, 0, "x");
  EXPECT_EQ(none.GetPixel(0, 0), kBlack);
}

}  // namespace
}  // namespace kobu

namespace kobu {
namespace {

// Seeded random copies and draws, each checked against the rule worked pixel by pixel: a
// destination pixel inside the surface and the clip takes the source pixel its centre samples
// (black outside the source); every other pixel keeps its colour.
struct RandomScene {
  std::mt19937_64 Random;
  explicit RandomScene(uint32_t seed) : Random(seed) {}
  int32_t Between(int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(Random);
  }
  Bitmap Noise(int32_t width, int32_t height) {
    Bitmap b(width, height);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) b.SetPixel(x, y, static_cast<Pixel>(Between(0, 3)) * 0x404040);
    return b;
  }
  // Mostly on the bitmap, now and then hanging over its edges or empty.
  Rect AnyRect(const Bitmap& on) {
    int32_t left = Between(-2, on.Width()), top = Between(-2, on.Height());
    return {left, top, left + Between(-1, on.Width() + 1), top + Between(-1, on.Height() + 1)};
  }
  Rect Shifted(const Rect& r) {
    int32_t dx = Between(-3, 3), dy = Between(-3, 3);
    return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
  }
  std::optional<Region> AnyClip(const Bitmap& on) {
    if (Between(0, 2) == 0) return std::nullopt;
    std::vector<Rect> rects;
    for (int i = Between(1, 3); i > 0; --i) rects.push_back(AnyRect(on));
    return Region::FromRects(rects.data(), rects.size());
  }
};

Pixel Sampled(const Bitmap& source, const Rect& dest, const Rect& src, int32_t x, int32_t y) {
  auto sample = [](int64_t i, int64_t from, int64_t to) {
    int64_t n = (2 * i + 1) * from, d = 2 * to;
    return n / d;  // both positive here
  };
  int64_t sx = src.Left + sample(x - dest.Left, src.Width(), dest.Width());
  int64_t sy = src.Top + sample(y - dest.Top, src.Height(), dest.Height());
  if (sx < 0 || sy < 0 || sx >= source.Width() || sy >= source.Height()) return kBlack;
  return source.GetPixel(static_cast<int32_t>(sx), static_cast<int32_t>(sy));
}

TEST(SurfaceRandom, CopiesMatchThePixelRule) {
  RandomScene scene(7321);
  for (int round = 0; round < 400; ++round) {
    const bool self = scene.Between(0, 1) == 0;
    Bitmap target = scene.Noise(scene.Between(1, 12), scene.Between(1, 12));
    Bitmap other = scene.Noise(scene.Between(1, 12), scene.Between(1, 12));
    const Bitmap before = target;
    const Bitmap& source = self ? before : other;
    // Same size in most rounds (with a small shift within one picture), stretched in the rest.
    Rect dest = scene.AnyRect(target), src = scene.AnyRect(source);
    const int kind = scene.Between(0, 2);
    if (kind == 0) src = {src.Left, src.Top, src.Left + dest.Width(), src.Top + dest.Height()};
    if (kind == 1) src = scene.Shifted(dest);
    std::optional<Region> clip = scene.AnyClip(target);
    if (clip) target.Canvas().SelectClip(*clip);
    target.Canvas().CopyRect(dest, self ? target : other, src);
    const bool copies = !dest.IsEmpty() && !src.IsEmpty();
    for (int32_t y = 0; y < target.Height(); ++y)
      for (int32_t x = 0; x < target.Width(); ++x) {
        bool written = copies && dest.Contains(x, y) && (!clip || clip->Contains(x, y));
        Pixel expected = written ? Sampled(source, dest, src, x, y) : before.GetPixel(x, y);
        ASSERT_EQ(target.GetPixel(x, y), expected) << "round " << round << " at " << x << "," << y;
      }
  }
}

TEST(SurfaceRandom, TransparentDrawsMatchThePixelRule) {
  RandomScene scene(1187);
  for (int round = 0; round < 400; ++round) {
    const bool self = scene.Between(0, 3) == 0;
    Bitmap target = scene.Noise(scene.Between(1, 12), scene.Between(1, 12));
    Bitmap other = scene.Noise(scene.Between(1, 12), scene.Between(1, 12));
    Bitmap& sprite = self ? target : other;
    sprite.SetTransparent(scene.Between(0, 3) != 0);
    if (scene.Between(0, 1) == 0)
      sprite.SetTransparentColour(static_cast<Pixel>(scene.Between(0, 3)) * 0x404040);
    const Bitmap before = target;
    const Bitmap drawn = sprite;
    const Pixel key = drawn.TransparentPixel();
    const int32_t left = scene.Between(-3, target.Width()), top = scene.Between(-3, target.Height());
    std::optional<Region> clip = scene.AnyClip(target);
    if (clip) target.Canvas().SelectClip(*clip);
    target.Canvas().Draw(left, top, sprite);
    for (int32_t y = 0; y < target.Height(); ++y)
      for (int32_t x = 0; x < target.Width(); ++x) {
        Pixel expected = before.GetPixel(x, y);
        bool onSprite = x >= left && y >= top && x < left + drawn.Width() && y < top + drawn.Height();
        if (onSprite && (!clip || clip->Contains(x, y))) {
          Pixel p = drawn.GetPixel(x - left, y - top);
          if (!drawn.Transparent() || p != key) expected = p;
        }
        ASSERT_EQ(target.GetPixel(x, y), expected) << "round " << round << " at " << x << "," << y;
      }
  }
}

// Keyed drawing straight from a part of another surface: as copying that part into a bitmap
// of its own (black outside the source) and drawing it with the key left out.
TEST(SurfaceRandom, KeyedDrawsFromAPartMatchThePixelRule) {
  RandomScene scene(4409);
  for (int round = 0; round < 400; ++round) {
    Bitmap target = scene.Noise(scene.Between(1, 12), scene.Between(1, 12));
    const Bitmap source = scene.Noise(scene.Between(1, 12), scene.Between(1, 12));
    const Rect src = scene.AnyRect(source);
    const Pixel key =
        static_cast<Pixel>(scene.Between(0, 3)) * 0x404040 | (scene.Between(0, 1) ? 0xAB000000u : 0);
    const int32_t left = scene.Between(-3, target.Width()), top = scene.Between(-3, target.Height());
    std::optional<Region> clip = scene.AnyClip(target);
    if (clip) target.Canvas().SelectClip(*clip);
    const Bitmap before = target;
    target.Canvas().DrawKeyed(left, top, source.Canvas(), src, key);
    for (int32_t y = 0; y < target.Height(); ++y)
      for (int32_t x = 0; x < target.Width(); ++x) {
        Pixel expected = before.GetPixel(x, y);
        const int32_t sx = src.Left + x - left, sy = src.Top + y - top;
        const bool onPart =
            !src.IsEmpty() && sx >= src.Left && sx < src.Right && sy >= src.Top && sy < src.Bottom;
        if (onPart && (!clip || clip->Contains(x, y))) {
          const Pixel p = source.GetPixel(sx, sy);  // black outside the source
          if ((p & 0xFFFFFF) != (key & 0xFFFFFF)) expected = p;
        }
        ASSERT_EQ(target.GetPixel(x, y), expected) << "round " << round << " at " << x << "," << y;
      }
  }
}

// Keyed drawing onto some columns only: the keyed rule where a row's bit for the column is
// set, nothing elsewhere. Sprites up to 64 wide, inside the target and the source or across
// their edges, with and without a clip.
TEST(SurfaceRandom, MaskedKeyedDrawsMatchThePixelRule) {
  RandomScene scene(6151);
  for (int round = 0; round < 600; ++round) {
    const int32_t width = scene.Between(0, 1) ? 8 * scene.Between(1, 8) : scene.Between(1, 64);
    const int32_t height = scene.Between(1, 10);
    // Every third sprite lies inside both pictures, where whole rows of each width are drawn
    // at a time.
    const bool inside = round % 3 == 0;
    const int32_t least = inside ? width : 1, lowest = inside ? height : 1;
    Bitmap target = scene.Noise(scene.Between(least, 80), scene.Between(lowest, 12));
    const Bitmap source = scene.Noise(scene.Between(least, 80), scene.Between(lowest, 12));
    const int32_t sl = inside ? scene.Between(0, source.Width() - width) : scene.Between(-2, source.Width());
    const int32_t st = inside ? scene.Between(0, source.Height() - height) : scene.Between(-2, source.Height());
    const Rect src{sl, st, sl + width, st + height};
    const Pixel key =
        static_cast<Pixel>(scene.Between(0, 3)) * 0x404040 | (scene.Between(0, 1) ? 0xAB000000u : 0);
    const int32_t left = inside ? scene.Between(0, target.Width() - width) : scene.Between(-3, target.Width());
    const int32_t top = inside ? scene.Between(0, target.Height() - height) : scene.Between(-3, target.Height());
    std::vector<uint64_t> columns(static_cast<size_t>(height));
    for (uint64_t& c : columns) {
      const int kind = scene.Between(0, 3);
      c = kind == 0 ? 0 : kind == 1 ? ~uint64_t{0} : scene.Random();
    }
    std::optional<Region> clip = scene.Between(0, 2) == 0 ? scene.AnyClip(target) : std::nullopt;
    if (clip) target.Canvas().SelectClip(*clip);
    const Bitmap before = target;
    target.Canvas().DrawKeyedMasked(left, top, source.Canvas(), src, key, columns.data());
    for (int32_t y = 0; y < target.Height(); ++y)
      for (int32_t x = 0; x < target.Width(); ++x) {
        Pixel expected = before.GetPixel(x, y);
        const int32_t i = x - left, r = y - top;
        const bool onPart = i >= 0 && i < width && r >= 0 && r < height && ((columns[r] >> i) & 1) != 0;
        if (onPart && (!clip || clip->Contains(x, y))) {
          const Pixel p = source.GetPixel(src.Left + i, src.Top + r);  // black outside the source
          if ((p & 0xFFFFFF) != (key & 0xFFFFFF)) expected = p;
        }
        ASSERT_EQ(target.GetPixel(x, y), expected) << "round " << round << " at " << x << "," << y;
      }
  }
}

// A keyed draw of up to 64 columns through rows of a mask: the sprite, where it lies, its key,
// the mask and the clip, mostly of the kind that takes the way that reads the mask as it draws.
struct MaskedDraw {
  Bitmap Target, Source;
  Rect Src;
  Pixel Key = 0;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0, MaskLeft = 0;
  size_t Words = 0;
  std::vector<uint64_t> Mask;
  std::optional<Region> Clip;

  bool Named(int32_t i, int32_t r) const {
    const int32_t column = MaskLeft + i;
    const uint64_t word = Mask[static_cast<size_t>(r) * Words + static_cast<size_t>(column >> 6)];
    return ((word >> (column & 63)) & 1) != 0;
  }
  // Whether the sprite's pixel (i, r) is drawn where named: black outside the source.
  bool Opaque(int32_t i, int32_t r) const {
    return (Source.GetPixel(Src.Left + i, Src.Top + r) & 0xFFFFFF) != (Key & 0xFFFFFF);
  }
};

MaskedDraw AnyMaskedDraw(RandomScene& scene, int round) {
  MaskedDraw d;
  d.Width = scene.Between(0, 1) ? 8 * scene.Between(1, 8) : scene.Between(1, 64);
  d.Height = scene.Between(1, 10);
  const bool inside = round % 3 != 0;
  const int32_t least = inside ? d.Width : 1, lowest = inside ? d.Height : 1;
  d.Target = scene.Noise(scene.Between(least, 80), scene.Between(lowest, 12));
  d.Source = scene.Noise(scene.Between(least, 80), scene.Between(lowest, 12));
  const int32_t sl =
      inside ? scene.Between(0, d.Source.Width() - d.Width) : scene.Between(-2, d.Source.Width());
  const int32_t st =
      inside ? scene.Between(0, d.Source.Height() - d.Height) : scene.Between(-2, d.Source.Height());
  d.Src = Rect{sl, st, sl + d.Width, st + d.Height};
  d.Key = static_cast<Pixel>(scene.Between(0, 3)) * 0x404040 | (scene.Between(0, 1) ? 0xAB000000u : 0);
  d.Left = inside ? scene.Between(0, d.Target.Width() - d.Width) : scene.Between(-3, d.Target.Width());
  d.Top = inside ? scene.Between(0, d.Target.Height() - d.Height) : scene.Between(-3, d.Target.Height());
  d.Words = static_cast<size_t>(scene.Between(2, 3));
  d.MaskLeft = scene.Between(0, static_cast<int32_t>(d.Words) * 64 - d.Width);
  d.Mask.resize(d.Words * static_cast<size_t>(d.Height));
  for (uint64_t& w : d.Mask) {
    const int kind = scene.Between(0, 3);
    w = kind == 0 ? 0 : kind == 1 ? ~uint64_t{0} : scene.Random();
  }
  d.Clip = scene.Between(0, 2) == 0 ? scene.AnyClip(d.Target) : std::nullopt;
  if (d.Clip) d.Target.Canvas().SelectClip(*d.Clip);
  return d;
}

// The target after d's sprite is drawn onto the pixels drawn(i, r) names, as DrawKeyed would.
template <class Drawn>
void ExpectDrawnOnto(const MaskedDraw& d, const Bitmap& before, Drawn&& drawn, int round) {
  for (int32_t y = 0; y < d.Target.Height(); ++y)
    for (int32_t x = 0; x < d.Target.Width(); ++x) {
      Pixel expected = before.GetPixel(x, y);
      const int32_t i = x - d.Left, r = y - d.Top;
      const bool onPart = i >= 0 && i < d.Width && r >= 0 && r < d.Height && drawn(i, r);
      if (onPart && (!d.Clip || d.Clip->Contains(x, y)) && d.Opaque(i, r))
        expected = d.Source.GetPixel(d.Src.Left + i, d.Src.Top + r);
      ASSERT_EQ(d.Target.GetPixel(x, y), expected) << "round " << round << " at " << x << "," << y;
    }
}

// Keyed draws with each row's columns read from a mask: at any column of its rows, within one
// word or across two. The count returned is how many of the area's pixels the mask names,
// whatever of the area lies outside the pictures or the clip.
TEST(SurfaceRandom, KeyedDrawsThroughAMaskMatchThePixelRule) {
  RandomScene scene(7331);
  for (int round = 0; round < 600; ++round) {
    MaskedDraw d = AnyMaskedDraw(scene, round);
    const Bitmap before = d.Target;
    std::vector<uint64_t> columns;
    const uint64_t set =
        d.Target.Canvas().DrawKeyedThroughMask(d.Left, d.Top, d.Source.Canvas(), d.Src, d.Key,
                                               MaskRows{d.Mask.data(), d.Words, d.MaskLeft}, columns);
    uint64_t expectedSet = 0;
    for (int32_t r = 0; r < d.Height; ++r)
      for (int32_t i = 0; i < d.Width; ++i) expectedSet += d.Named(i, r) ? 1 : 0;
    ASSERT_EQ(set, expectedSet) << "round " << round;
    ExpectDrawnOnto(
        d, before, [&](int32_t i, int32_t r) { return d.Named(i, r); }, round);
  }
}

// Keyed draws onto the pixels still open in a mask, as a pass from the top object down makes
// them: drawn as through the mask, and each pixel whose sprite pixel is opaque closed, also
// where an edge or the clip kept it from being drawn; every other bit stays. The count is of
// the bits closed.
TEST(SurfaceRandom, KeyedDrawsOntoOpenPixelsDrawAndCloseThem) {
  RandomScene scene(9907);
  for (int round = 0; round < 600; ++round) {
    MaskedDraw d = AnyMaskedDraw(scene, round);
    const Bitmap before = d.Target;
    const MaskedDraw open = d;  // the mask as it was
    const uint64_t closed = d.Target.Canvas().DrawKeyedOntoOpen(
        d.Left, d.Top, d.Source.Canvas(), d.Src, d.Key, OpenMaskRows{d.Mask.data(), d.Words, d.MaskLeft});
    ExpectDrawnOnto(
        d, before, [&](int32_t i, int32_t r) { return open.Named(i, r); }, round);
    uint64_t expectedClosed = 0;
    for (int32_t r = 0; r < d.Height; ++r)
      for (int32_t column = 0; column < static_cast<int32_t>(d.Words) * 64; ++column) {
        const int32_t i = column - d.MaskLeft;
        const bool shut = i >= 0 && i < d.Width && open.Named(i, r) && d.Opaque(i, r);
        expectedClosed += shut ? 1 : 0;
        const bool wasOpen =
            ((open.Mask[static_cast<size_t>(r) * d.Words + static_cast<size_t>(column >> 6)] >>
              (column & 63)) &
             1) != 0;
        const bool isOpen =
            ((d.Mask[static_cast<size_t>(r) * d.Words + static_cast<size_t>(column >> 6)] >> (column & 63)) &
             1) != 0;
        ASSERT_EQ(isOpen, wasOpen && !shut) << "round " << round << " row " << r << " column " << column;
      }
    ASSERT_EQ(closed, expectedClosed) << "round " << round;
  }
}

// Many rectangles copied to their own place at once: as one CopyRect each, in any order, also
// where they overlap, hang over the edges, or the source is smaller than the target.
TEST(SurfaceRandom, CopiesInPlaceMatchOneCopyEach) {
  RandomScene scene(5813);
  for (int round = 0; round < 300; ++round) {
    Bitmap target = scene.Noise(scene.Between(1, 12), scene.Between(1, 12));
    const Bitmap source = scene.Noise(scene.Between(1, 12), scene.Between(1, 12));
    std::vector<Rect> rects;
    for (int i = scene.Between(0, 5); i > 0; --i) rects.push_back(scene.AnyRect(target));
    std::optional<Region> clip = scene.AnyClip(target);
    Bitmap expected = target;
    if (clip) target.Canvas().SelectClip(*clip), expected.Canvas().SelectClip(*clip);
    for (const Rect& r : rects) expected.Canvas().CopyRect(r, source, r);
    target.Canvas().CopyRectsInPlace(rects, source.Canvas());
    for (int32_t y = 0; y < target.Height(); ++y)
      for (int32_t x = 0; x < target.Width(); ++x)
        ASSERT_EQ(target.GetPixel(x, y), expected.GetPixel(x, y))
            << "round " << round << " at " << x << "," << y;
  }
}

}  // namespace
}  // namespace kobu
