// A drawing surface over the pixels of a bitmap or a window. Every operation honours the
// clip region (when one is selected) and never writes outside the pixels it was given.
// Coordinates are those of the surface; rectangles are right- and bottom-exclusive.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "BitRows.h"
#include "Colour.h"
#include "Font.h"
#include "Geometry.h"
#include "Region.h"

namespace kobu {

class Bitmap;

class Surface {
 public:
  Surface() = default;
  Surface(Pixel* pixels, int32_t width, int32_t height, int32_t stride);  // stride in pixels
  void Bind(Pixel* pixels, int32_t width, int32_t height, int32_t stride);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

  // Clip: a copy of the region, or none (everything may be drawn).
  void SelectClip(const Region& region);
  void SelectClip(const Region* region);  // null removes the clip
  void RemoveClip();
  const Region* Clip() const { return clip_ ? &*clip_ : nullptr; }

  Pixel PenColour() const { return pen_; }
  void SetPenColour(Pixel pixel) { pen_ = pixel; }
  Pixel BrushColour() const { return brush_; }
  void SetBrushColour(Pixel pixel) { brush_ = pixel; }
  const kobu::Font& GetFont() const { return font_; }
  void SetFont(const kobu::Font& font) { font_ = font; }
  Pixel FontColour() const { return fontColour_; }
  void SetFontColour(Pixel pixel) { fontColour_ = pixel; }
  // Text background: opaque (the brush colour behind the text cell) or transparent.
  bool TextBackgroundOpaque() const { return opaqueText_; }
  void SetTextBackgroundOpaque(bool opaque) { opaqueText_ = opaque; }

  // Row y's pixels (0 <= y < Height()), for copies that find their own runs.
  Pixel* Row(int32_t y) { return pixels_ + static_cast<size_t>(y) * stride_; }
  const Pixel* Row(int32_t y) const { return pixels_ + static_cast<size_t>(y) * stride_; }

  Pixel GetPixel(int32_t x, int32_t y) const;  // black outside
  void SetPixel(int32_t x, int32_t y, Pixel pixel);

  // Copies source rectangle src of the source onto dest, stretching by nearest pixel when the
  // sizes differ (a negative width or height mirrors nothing: such a copy does nothing).
  // Source pixels outside the source surface read as black. Stretching samples at pixel
  // centres: destination column i of dest takes source column
  // src.Left + floor((i + 1/2) * srcWidth / destWidth), and rows likewise. The source may be
  // this very surface; overlapping copies read the source as it was before the copy.
  void CopyRect(const Rect& dest, const Surface& source, const Rect& src);
  void CopyRect(const Rect& dest, const Bitmap& source, const Rect& src);
  // Each rectangle of the source onto the same place here: as CopyRect(r, source, r) for each,
  // in one go.
  void CopyRectsInPlace(const std::vector<Rect>& rects, const Surface& source);
  // Draws the whole bitmap with its top-left corner at (x, y), leaving out its transparent
  // colour when the bitmap is transparent.
  void Draw(int32_t x, int32_t y, const Bitmap& bitmap);
  // Draws area src of source with its top-left corner at (x, y), leaving out the source
  // pixels of key's colour: as copying src into a bitmap of its own and drawing that with the
  // transparent colour key (source pixels outside the source read as black), without the copy.
  void DrawKeyed(int32_t x, int32_t y, const Surface& source, const Rect& src, Pixel key);
  // As DrawKeyed for an area src at most 64 pixels wide, onto some of its columns only:
  // column i of the area's row r is drawn where bit i of columns[r] is set.
  void DrawKeyedMasked(int32_t x, int32_t y, const Surface& source, const Rect& src, Pixel key,
                       const uint64_t* columns);
  // The same with the columns read from a mask: column i of the area's row r is drawn where
  // mask row r has column mask.Left + i set. Returns how many of the area's pixels the mask
  // names; columns is working space.
  uint64_t DrawKeyedThroughMask(int32_t x, int32_t y, const Surface& source, const Rect& src, Pixel key,
                                const MaskRows& mask, std::vector<uint64_t>& columns);
  // As DrawKeyedThroughMask for a pass that draws from the top object down: only onto the
  // pixels still open in mask, and each open pixel an opaque pixel of the area lies on is
  // closed there (also where an edge or the clip keeps it from being drawn), so that the
  // objects under it leave it alone. Returns how many pixels were closed.
  uint64_t DrawKeyedOntoOpen(int32_t x, int32_t y, const Surface& source, const Rect& src, Pixel key,
                             const OpenMaskRows& mask);

  void FillRect(const Rect& rect);   // brush colour
  void Rectangle(const Rect& rect);  // one-pixel pen outline, brush fill inside
  // As Rectangle, with the corners cut as ellipses of ellipseWidth × ellipseHeight would cut them.
  void RoundRect(const Rect& rect, int32_t ellipseWidth, int32_t ellipseHeight);
  void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1);  // pen colour, both ends included

  // Text in the surface's font and font colour, the top-left of its cell at (x, y).
  void TextOut(int32_t x, int32_t y, std::string_view text);
  Size TextExtent(std::string_view text) const;

 private:
  // Drawing helpers (Surface.cpp). Coordinates are 64-bit so that no sum of outside values
  // can overflow before it is clipped to the surface.
  Rect VisiblePart(int64_t left, int64_t top, int64_t right, int64_t bottom) const;
  template <class Action>
  void ForEachPiece(const Rect& visible, Action&& action) const;
  bool SharesPixelsWith(const Surface& source, const Rect& sourceArea, const Rect& visible) const;
  // Whether area src of source drawn at (x, y) lies inside both surfaces, with no clip and
  // from another surface: then its rows are drawn straight.
  bool DrawsRowsStraight(int32_t x, int32_t y, const Surface& source, const Rect& src) const;
  std::vector<Pixel> CopyPixels(const Rect& area) const;  // area lies within the surface
  void Blit(int64_t left, int64_t top, const Surface& source, int64_t sourceLeft, int64_t sourceTop,
            int64_t width, int64_t height, const Pixel* key);
  void BlitRows(const Rect& piece, const Surface& source, int64_t dx, int64_t dy, const Pixel* key,
                bool bottomUp);
  void Stretch(int64_t left, int64_t top, int64_t width, int64_t height, const Surface& source,
               int64_t sourceLeft, int64_t sourceTop, int64_t sourceWidth, int64_t sourceHeight);
  void FillArea(const Rect& visible, Pixel colour);
  void FillSpan(int64_t y, int64_t left, int64_t right, Pixel colour);
  void Plot(int64_t x, int64_t y, Pixel colour);
  void DrawRoundedShape(const Rect& rect, int64_t ellipseWidth, int64_t ellipseHeight);

  Pixel* pixels_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t stride_ = 0;
  std::optional<Region> clip_;
  std::vector<Rect> clipRects_;  // clip_'s rectangles, kept for the drawing loops
  Pixel pen_ = kBlack;
  Pixel brush_ = kWhite;
  kobu::Font font_;
  Pixel fontColour_ = kBlack;
  bool opaqueText_ = true;
};

// Selects a clip (or none) on a surface for as long as it lives and then puts back the clip
// that was selected before, so that no early return or failure leaves a clip behind.
class ScopedClip {
 public:
  ScopedClip(Surface& surface, const Region* clip) : surface_(surface) {
    if (const Region* before = surface.Clip()) previous_ = *before;
    surface.SelectClip(clip);
  }
  ~ScopedClip() { surface_.SelectClip(previous_ ? &*previous_ : nullptr); }
  ScopedClip(const ScopedClip&) = delete;
  ScopedClip& operator=(const ScopedClip&) = delete;

 private:
  Surface& surface_;
  std::optional<Region> previous_;
};

}  // namespace kobu
