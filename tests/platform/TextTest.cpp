// Text: the default font, extents, one-bit rendering (font colour or untouched, inside the
// text cell), the opaque background, clipping, and host font handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Error.h"
#include "platform/Font.h"
#include "platform/Region.h"
#include "platform/Surface.h"

namespace kobu {
namespace {

constexpr Pixel kRed = MakePixel(255, 0, 0);
constexpr Pixel kBlue = MakePixel(0, 0, 255);
constexpr Pixel kGrey = MakePixel(128, 128, 128);

TEST(FontMetrics, DefaultFontIsElevenPixelSansSerif) {
  Font font;
  EXPECT_EQ(font.Face(), "MS Sans Serif");
  EXPECT_EQ(font.Height(), -11);
  EXPECT_EQ(font.Style(), 0);
  // A character height of 11 pixels: the ascent alone is about that, and the cell adds the
  // descent below it.
  EXPECT_GE(font.Ascent(), 9);
  EXPECT_LE(font.Ascent(), 12);
  EXPECT_GT(font.Descent(), 0);
  EXPECT_EQ(font.Extent("x").Height, font.Ascent() + font.Descent());
  // The face the system lacks maps to its sans-serif face.
  Font sans("sans-serif", -11, 0);
  EXPECT_EQ(font.Extent("Hello, world").Width, sans.Extent("Hello, world").Width);
  EXPECT_EQ(font.Extent("x").Height, sans.Extent("x").Height);
}

TEST(FontMetrics, ExtentIsTheSumOfAdvances) {
  Font font;
  const std::string texts[] = {"Hello", "iiii", "WWW", "a b", "\xE9t\xE9"};
  for (const std::string& text : texts) {
    int32_t sum = 0;
    for (char c : text) sum += font.Extent(std::string(1, c)).Width;
    EXPECT_EQ(font.Extent(text).Width, sum) << text;
    EXPECT_GT(font.Extent(text).Width, 0) << text;
  }
  EXPECT_EQ(font.Extent("").Width, 0);
  EXPECT_EQ(font.Extent("").Height, font.Ascent() + font.Descent());
  EXPECT_GT(font.Extent("WWW").Width, font.Extent("iii").Width);
}

TEST(FontMetrics, HeightsAndStyles) {
  // A positive height is the whole cell.
  for (int32_t cell : {8, 13, 20, 40}) EXPECT_EQ(Font("Arial", cell, 0).Extent("x").Height, cell) << cell;
  // A taller character height gives a taller cell and wider text.
  EXPECT_GT(Font("sans-serif", -20, 0).Extent("abc").Width, Font("sans-serif", -11, 0).Extent("abc").Width);
  EXPECT_GT(Font("sans-serif", -20, 0).Extent("x").Height, Font("sans-serif", -11, 0).Extent("x").Height);
  EXPECT_GT(Font("sans-serif", -20, fsBold).Extent("MMMM").Width,
            Font("sans-serif", -20, 0).Extent("MMMM").Width);
  EXPECT_EQ(Font("sans-serif", -20, fsBold | fsItalic).Style(), fsBold | fsItalic);
  // A face without a bold or an italic file gets them drawn: thicker, and slanted.
  const std::string plainOnly = "DejaVu Math TeX Gyre";
  Font regular(plainOnly, -20, 0), bold(plainOnly, -20, fsBold), italic(plainOnly, -20, fsItalic);
  EXPECT_GT(bold.Extent("MMMM").Width, regular.Extent("MMMM").Width);
  auto picture = [](const Font& font) {
    Bitmap bitmap(60, 30);
    bitmap.Canvas().SetFont(font);
    bitmap.Canvas().TextOut(1, 1, "Il");
    return std::vector<Pixel>(bitmap.Data(), bitmap.Data() + 60 * 30);
  };
  EXPECT_NE(picture(italic), picture(regular));
  EXPECT_THROW(Font("sans-serif", 1000000, 0), PlatformError);
  EXPECT_THROW(Font("sans-serif", INT32_MIN, 0), PlatformError);
}

std::vector<Pixel> ToColours(const Bitmap& bitmap) {
  return std::vector<Pixel>(bitmap.Data(),
                            bitmap.Data() + static_cast<size_t>(bitmap.Width()) * bitmap.Height());
}

// The pixels that differ from the background, and whether all of them are in colour.
struct Drawn {
  int32_t Count = 0;
  bool AllInColour = true;
  Rect Bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
};

Drawn Compare(const Bitmap& bitmap, Pixel background, Pixel colour) {
  Drawn d;
  for (int32_t y = 0; y < bitmap.Height(); ++y)
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      Pixel p = bitmap.GetPixel(x, y);
      if (p == background) continue;
      ++d.Count;
      d.AllInColour = d.AllInColour && p == colour;
      d.Bounds = {std::min(d.Bounds.Left, x), std::min(d.Bounds.Top, y), std::max(d.Bounds.Right, x + 1),
                  std::max(d.Bounds.Bottom, y + 1)};
    }
  return d;
}

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

TEST(TextOutput, TransparentTextSetsOnlyFontColourPixelsInsideTheCell) {
  const std::string texts[] = {"Hg", "jWy_", "(|)", "\xC9\xE7"};
  for (const std::string& text : texts) {
    Bitmap bitmap(60, 30);
    Surface& s = bitmap.Canvas();
    s.SetTextBackgroundOpaque(false);
    s.SetFontColour(kRed);
    s.TextOut(5, 7, text);
    Size extent = s.TextExtent(text);
    Drawn d = Compare(bitmap, kWhite, kRed);
    EXPECT_GT(d.Count, 4) << text;
    EXPECT_TRUE(d.AllInColour) << text;  // no anti-aliased in-between colours
    EXPECT_TRUE(Inside(d.Bounds, {5, 7, 5 + extent.Width, 7 + extent.Height})) << text;
  }
}

TEST(TextOutput, GlyphsSitOnTheBaseline) {
  Bitmap bitmap(40, 30);
  Surface& s = bitmap.Canvas();
  s.SetTextBackgroundOpaque(false);
  s.SetFontColour(kRed);
  s.TextOut(2, 3, "x");
  Drawn x = Compare(bitmap, kWhite, kRed);
  // An x stands on the baseline (its bottom row is the last above it) and is shorter than the
  // ascent.
  EXPECT_EQ(x.Bounds.Bottom, 3 + s.GetFont().Ascent());
  EXPECT_GT(x.Bounds.Top, 3);
  Bitmap other(40, 30);
  other.Canvas().SetTextBackgroundOpaque(false);
  other.Canvas().SetFontColour(kRed);
  other.Canvas().TextOut(2, 3, "g");
  EXPECT_GT(Compare(other, kWhite, kRed).Bounds.Bottom, 3 + s.GetFont().Ascent());  // descender
}

// The text drawn alone on a white bitmap, in red.
Bitmap Drawing(std::string_view text, int32_t x, int32_t y) {
  Bitmap bitmap(80, 30);
  bitmap.Canvas().SetTextBackgroundOpaque(false);
  bitmap.Canvas().SetFontColour(kRed);
  bitmap.Canvas().TextOut(x, y, text);
  return bitmap;
}

TEST(TextOutput, TextIsItsLettersSideBySide) {
  // Moving the text moves its pixels; a word is its letters drawn one after the other, each
  // at the sum of the advances before it.
  const Bitmap here = Drawing("Hm", 4, 6), there = Drawing("Hm", 9, 2);
  for (int32_t y = 0; y < 26; ++y)
    for (int32_t x = 5; x < 80; ++x)
      ASSERT_EQ(there.GetPixel(x, y), here.GetPixel(x - 5, y + 4)) << x << "," << y;
  Bitmap letters(80, 30);
  letters.Canvas().SetTextBackgroundOpaque(false);
  letters.Canvas().SetFontColour(kRed);
  letters.Canvas().TextOut(4, 6, "H");
  letters.Canvas().TextOut(4 + letters.Canvas().TextExtent("H").Width, 6, "m");
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 80; ++x) ASSERT_EQ(letters.GetPixel(x, y), here.GetPixel(x, y)) << x << "," << y;
  // Different letters differ.
  EXPECT_NE(ToColours(Drawing("Hm", 4, 6)), ToColours(Drawing("Hn", 4, 6)));
}

TEST(TextOutput, OpaqueTextFillsTheCellWithTheBrush) {
  Bitmap bitmap(60, 30);
  Surface& s = bitmap.Canvas();
  s.SetTextBackgroundOpaque(true);
  s.SetBrushColour(kBlue);
  s.SetFontColour(kRed);
  s.TextOut(3, 4, "Ab");
  Size extent = s.TextExtent("Ab");
  int32_t red = 0;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 60; ++x) {
      Pixel p = bitmap.GetPixel(x, y);
      bool inCell = x >= 3 && x < 3 + extent.Width && y >= 4 && y < 4 + extent.Height;
      if (inCell) {
        ASSERT_TRUE(p == kBlue || p == kRed) << x << "," << y;
        red += p == kRed;
      } else {
        ASSERT_EQ(p, kWhite) << x << "," << y;
      }
    }
  EXPECT_GT(red, 4);
}

TEST(TextOutput, HonoursClipAndSurfaceEdges) {
  // The same text with and without a clip: inside the clip the pixels agree, outside it
  // nothing is drawn.
  Bitmap free(40, 20), clipped(40, 20);
  for (Bitmap* b : {&free, &clipped}) {
    b->Canvas().SetTextBackgroundOpaque(true);
    b->Canvas().SetBrushColour(kGrey);
    b->Canvas().SetFontColour(kRed);
  }
  const Rect clip{0, 0, 40, 8};
  clipped.Canvas().SelectClip(Region(clip));
  free.Canvas().TextOut(1, 1, "Hey");
  clipped.Canvas().TextOut(1, 1, "Hey");
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 40; ++x)
      ASSERT_EQ(clipped.GetPixel(x, y), clip.Contains(x, y) ? free.GetPixel(x, y) : kWhite) << x << "," << y;
  // Off the edges: partly and wholly outside, nothing is written out of bounds.
  Bitmap tiny(3, 3);
  tiny.Canvas().TextOut(-4, -5, "WWW");
  tiny.Canvas().TextOut(INT32_MAX - 2, INT32_MAX - 2, "WWW");
  tiny.Canvas().TextOut(INT32_MIN, 0, "WWW");
}

TEST(TextOutput, WindowSurfaceWithWiderRowsShowsTheSameText) {
  // A window's rows may lie further apart than its width; the text must come out the same and
  // leave the pixels between the rows alone.
  const Bitmap expected = Drawing("Hey", 2, 3);
  const int32_t stride = 90;
  const Pixel beyond = MakePixel(1, 2, 3);
  std::vector<Pixel> pixels(static_cast<size_t>(stride) * 30, kWhite);
  for (int32_t y = 0; y < 30; ++y)
    std::fill(pixels.begin() + y * stride + 80, pixels.begin() + (y + 1) * stride, beyond);
  Surface window(pixels.data(), 80, 30, stride);
  window.SetTextBackgroundOpaque(false);
  window.SetFontColour(kRed);
  window.TextOut(2, 3, "Hey");
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 80; ++x)
      ASSERT_EQ(window.GetPixel(x, y), expected.GetPixel(x, y)) << x << "," << y;
    for (int32_t x = 80; x < stride; ++x) ASSERT_EQ(pixels[static_cast<size_t>(y) * stride + x], beyond);
  }
}

TEST(TextOutput, EmptyClipDrawsNothing) {
  Bitmap bitmap(40, 20);
  bitmap.Canvas().SelectClip(Region());
  bitmap.Canvas().SetTextBackgroundOpaque(true);
  bitmap.Canvas().SetBrushColour(kBlue);
  bitmap.Canvas().TextOut(1, 1, "Hey");
  bitmap.Canvas().FillRect({0, 0, 40, 20});
  bitmap.Canvas().Line(0, 0, 39, 19);
  EXPECT_EQ(Compare(bitmap, kWhite, kBlue).Count, 0);
}

TEST(FontHandles, IssueLookUpAndDelete) {
  uint32_t a = CreateFontHandle("Arial", -14, fsBold);
  uint32_t b = CreateFontHandle("sans-serif", 20, 0);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  Font font = FontFromHandle(a);
  EXPECT_EQ(font.Face(), "Arial");
  EXPECT_EQ(font.Height(), -14);
  EXPECT_EQ(font.Style(), fsBold);
  EXPECT_EQ(FontFromHandle(b).Extent("x").Height, 20);
  EXPECT_TRUE(DeleteFontHandle(a));
  EXPECT_FALSE(DeleteFontHandle(a));
  EXPECT_THROW(FontFromHandle(a), PlatformError);
  EXPECT_EQ(font.Extent("x").Height, Font("Arial", -14, fsBold).Extent("x").Height);  // copies outlive it
  EXPECT_THROW(FontFromHandle(0), PlatformError);
  EXPECT_FALSE(DeleteFontHandle(0));
  EXPECT_THROW(FontFromHandle(b + 1000), PlatformError);  // never issued
  uint32_t c = CreateFontHandle("sans-serif", -11, 0);
  EXPECT_NE(c, a);  // a deleted handle is not handed out again at once
  EXPECT_EQ(CreateFontHandle("sans-serif", 5000, 0), 0u);
  EXPECT_TRUE(DeleteFontHandle(b));
  EXPECT_TRUE(DeleteFontHandle(c));
}

}  // namespace
}  // namespace kobu
