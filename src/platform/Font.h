// Fonts: a face name, a height and a style, found with fontconfig and drawn with FreeType
// without anti-aliasing (every pixel is the font colour or untouched), since colour keys
// compare exact colours. A negative height is the character height in pixels (-11: 11 pixels),
// a positive one the cell height (ascent + descent). "MS Sans Serif" and other faces the system
// does not have map to its sans-serif face.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Colour.h"
#include "Geometry.h"

namespace kobu {

class Region;

enum FontStyle : int32_t { fsBold = 1, fsItalic = 2 };

class Font {
 public:
  Font();  // the default font of windows and new bitmaps: "MS Sans Serif", height -11
  // Throws when no face loads and for heights beyond 1000 pixels either way; height 0 is the
  // default -11. A style the face has no file for is drawn from its outlines.
  Font(const std::string& face, int32_t height, int32_t style);

  const std::string& Face() const;
  int32_t Height() const;
  int32_t Style() const;

  // (sum of advances, ascent + descent). Texts are 8-bit, in the Windows Western code page.
  Size Extent(std::string_view text) const;
  int32_t Ascent() const;
  int32_t Descent() const;

  // Sets the text's pixels in the destination: the top-left of the text cell at (x, y), each
  // set pixel in colour, clipped to the destination's bounds and, when given, to clip.
  // Nothing is drawn outside the text cell (x, y, x + extent width, y + extent height).
  void Render(Pixel* pixels, int32_t width, int32_t height, int32_t x, int32_t y, std::string_view text,
              Pixel colour, const Region* clip) const;
  // As above, for rows stride pixels apart.
  void Render(Pixel* pixels, int32_t width, int32_t height, int32_t stride, int32_t x, int32_t y,
              std::string_view text, Pixel colour, const Region* clip) const;

  struct FaceData;  // shared FreeType face, cached by (file, pixel size)

 private:
  const FaceData& Data() const;  // loads (once per face and size, shared) on first use

  // Null until first used: a default font costs nothing until it measures or draws.
  mutable std::shared_ptr<const FaceData> face_;
  std::string name_;
  int32_t height_ = -11;
  int32_t style_ = 0;
};

// Host font handles (KobuPlatform_CreateFont): never 0; a deleted handle names no font.
uint32_t CreateFontHandle(const std::string& face, int32_t height, int32_t style);  // 0 on failure
bool DeleteFontHandle(uint32_t handle);
// A copy of the font the handle names; throws PlatformError when it names none.
Font FontFromHandle(uint32_t handle);

}  // namespace kobu
