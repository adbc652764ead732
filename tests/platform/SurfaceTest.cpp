// Drawing surfaces: copies (same size, stretched, clipped, reading outside the source, within
// one picture), transparent drawing, fills, rectangles, rounded rectangles and lines. Every
// expected picture is worked out by hand from the drawing's rule.
#include <gtest/gtest.h>

#include <map>
#include <optional>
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
