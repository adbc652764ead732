// An off-screen picture of x8r8g8b8 pixels with its own drawing surface.
// A new bitmap, and the area a resize adds, are white; a resize keeps the top-left content.
// Transparency says how Surface::Draw puts this bitmap onto another surface: off (every pixel
// copied), a fixed transparent colour, or the automatic one (the bitmap's bottom-left pixel).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Colour.h"
#include "Geometry.h"
#include "LargeBuffer.h"

namespace kobu {

class Surface;

enum class TransparentMode { Auto, Fixed };

class Bitmap {
 public:
  Bitmap();  // 0 × 0
  // White. Throws on a negative size and on one past 1 GiB of pixels (or whose byte size overflows).
  Bitmap(int32_t width, int32_t height);
  Bitmap(const Bitmap& other);  // copies pixels and transparency, not the surface state
  Bitmap& operator=(const Bitmap& other);
  Bitmap(Bitmap&& other) noexcept;
  Bitmap& operator=(Bitmap&& other) noexcept;
  ~Bitmap();

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  bool IsEmpty() const { return width_ <= 0 || height_ <= 0; }
  Rect Bounds() const { return {0, 0, width_, height_}; }

  void SetSize(int32_t width, int32_t height);
  // The same pixels as SetSize, in storage that is kept and only grows: for a scratch picture
  // resized for every use, which then takes no memory once it has been as large as any use.
  void SetSizeInStorage(int32_t width, int32_t height);
  void SetWidth(int32_t width) { SetSize(width, height_); }
  void SetHeight(int32_t height) { SetSize(width_, height); }

  // Pixel access; reads outside the bitmap give black, writes outside it do nothing.
  Pixel GetPixel(int32_t x, int32_t y) const;
  void SetPixel(int32_t x, int32_t y, Pixel pixel);
  Pixel* Row(int32_t y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
  const Pixel* Row(int32_t y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }
  Pixel* Data() { return pixels_.data(); }
  const Pixel* Data() const { return pixels_.data(); }

  bool Transparent() const { return transparent_; }
  void SetTransparent(bool on) { transparent_ = on; }
  TransparentMode GetTransparentMode() const { return mode_; }
  void SetTransparentMode(TransparentMode mode) { mode_ = mode; }
  void SetTransparentColour(Pixel pixel) {
    fixedColour_ = pixel;
    mode_ = TransparentMode::Fixed;
  }
  // The colour Draw leaves out: the fixed one, or the bottom-left pixel in automatic mode.
  Pixel TransparentPixel() const;

  // The bitmap's drawing surface; it stays valid, and follows resizes, for the bitmap's life.
  Surface& Canvas();
  const Surface& Canvas() const;

 private:
  void Rebind();

  int32_t width_ = 0;
  int32_t height_ = 0;
  LargeVector<Pixel> pixels_;  // big pictures on huge pages
  bool transparent_ = false;
  TransparentMode mode_ = TransparentMode::Auto;
  Pixel fixedColour_ = kWhite;
  std::unique_ptr<Surface> surface_;  // null only after a move, until Canvas() is asked again
};

}  // namespace kobu
