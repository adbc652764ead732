// Drawing in pixel arrays: fills, ellipses, thick lines and polygons, without smoothing, so
// that every colour the demo paints is exact and the key colour never blends into a sprite.
#include "Picture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kobu {

// Holds pixels in one row-by-row array and draws hard-edged shapes into it. The shapes end in Set,
// which ignores points outside, while At reads the key colour there, so callers may draw and look
// past the edges. The key colour stands for empty: Paste skips it and Outline looks for it.
// Colours are handled as three 8-bit channels in the low 24 bits.
uint32_t Mix(uint32_t a, uint32_t b, int weight) {
  weight = std::clamp(weight, 0, 256);
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xFF);
    const int cb = static_cast<int>((b >> shift) & 0xFF);
    // Weights out of 256 make both ends exact: 0 returns a and 256 returns b.
    result |= static_cast<uint32_t>((ca * (256 - weight) + cb * weight) / 256) << shift;
  }
  return result;
}

uint32_t Shade(uint32_t colour, int percent) {
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    // Percentages above 100 brighten, and the clamp keeps a channel out of its neighbour: 200 at
    // 160 percent is 320 and becomes 255.
    const int channel = static_cast<int>((colour >> shift) & 0xFF) * percent / 100;
    result |= static_cast<uint32_t>(std::clamp(channel, 0, 255)) << shift;
  }
  return result;
}

// A repeatable hash with results from 0 to 255, not a random generator. Unsigned arithmetic lets
// the products wrap without undefined behaviour.
int Noise(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<int>((h ^ (h >> 16)) & 0xFF);
}

Picture::Picture(int width, int height, uint32_t colour) : width_(width), height_(height) {
  // Checked before the array is allocated; this also limits atlases and strips to 4096 on a side.
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
    throw std::invalid_argument("picture size out of range");
  colours_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), colour);
}

uint32_t Picture::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kKeyColour;
  return colours_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

void Picture::Set(int x, int y, uint32_t colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  colours_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = colour;
}

void Picture::FillRect(int left, int top, int right, int bottom, uint32_t colour) {
  for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y)
    for (int x = std::max(left, 0); x < std::min(right, width_); ++x) Set(x, y, colour);
}

void Picture::FillEllipse(double centreX, double centreY, double radiusX, double radiusY, uint32_t colour) {
  if (radiusX <= 0 || radiusY <= 0) return;
  const int top = static_cast<int>(std::floor(centreY - radiusY));
  const int bottom = static_cast<int>(std::ceil(centreY + radiusY));
  const int left = static_cast<int>(std::floor(centreX - radiusX));
  const int right = static_cast<int>(std::ceil(centreX + radiusX));
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      // Measures from pixel centres. A radius of 1.5 around (6, 5) paints only the 2 by 2 block at
      // x 5 to 6 and y 4 to 5.
      const double dx = (x + 0.5 - centreX) / radiusX;
      const double dy = (y + 0.5 - centreY) / radiusY;
      if (dx * dx + dy * dy <= 1.0) Set(x, y, colour);
    }
  }
}

void Picture::Line(double x0, double y0, double x1, double y1, double thickness, uint32_t colour) {
  const double length = std::hypot(x1 - x0, y1 - y0);
  // Two steps per pixel leave no holes, and at least one step keeps the division below valid when
  // both ends coincide.
  const int steps = std::max(1, static_cast<int>(std::ceil(length * 2)));
  const double radius = thickness / 2;
  for (int i = 0; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps;
    const double x = x0 + (x1 - x0) * t;
    const double y = y0 + (y1 - y0) * t;
    // A disc this small can miss every pixel centre, so the pixel under the point is set directly.
    if (radius <= 0.5) {
      Set(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)), colour);
    } else {
      FillEllipse(x, y, radius, radius, colour);
    }
  }
}

bool InsidePolygon(const std::vector<PointF>& points, double x, double y) {
  bool inside = false;
  const size_t count = points.size();
  for (size_t i = 0, j = count - 1; i < count; j = i++) {
    const PointF& a = points[i];
    const PointF& b = points[j];
    // Flips once for each edge crossed to the right of the point, so an odd count means inside.
    // The first test rejects horizontal edges, which avoids a division by zero, and counts a
    // shared corner once.
    if ((a.Y > y) != (b.Y > y) && x < (b.X - a.X) * (y - a.Y) / (b.Y - a.Y) + a.X) inside = !inside;
  }
  return inside;
}

void Picture::FillPolygon(const std::vector<PointF>& points, uint32_t colour) {
  if (points.size() < 3) return;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if (InsidePolygon(points, x + 0.5, y + 0.5)) Set(x, y, colour);
}

void Picture::Paste(const Picture& source, int left, int top) {
  for (int y = 0; y < source.height_; ++y) {
    for (int x = 0; x < source.width_; ++x) {
      const uint32_t colour = source.At(x, y);
      if (colour != kKeyColour) Set(left + x, top + y, colour);
    }
  }
}

// Columns beyond the strip read as the key colour, so a k past the end gives an empty frame.
Picture Picture::Frame(int k, int frameWidth) const {
  Picture frame(frameWidth, height_, kKeyColour);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < frameWidth; ++x) frame.Set(x, y, At(k * frameWidth + x, y));
  return frame;
}

Picture Picture::Mirrored() const {
  Picture mirrored(width_, height_, kKeyColour);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) mirrored.Set(width_ - 1 - x, y, At(x, y));
  return mirrored;
}

void Picture::Outline(uint32_t colour) {
  // Neighbours are read from a copy; otherwise fresh outline pixels would count as sprite and the
  // outline would spread across the picture.
  const Picture before = *this;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (before.At(x, y) != kKeyColour) continue;
      const bool edge = before.At(x - 1, y) != kKeyColour || before.At(x + 1, y) != kKeyColour ||
                        before.At(x, y - 1) != kKeyColour || before.At(x, y + 1) != kKeyColour;
      if (edge) Set(x, y, colour);
    }
  }
}

Picture JoinStrip(const std::vector<Picture>& frames) {
  if (frames.empty()) throw std::invalid_argument("a strip needs frames");
  // The first frame sets the size for all: larger frames are cropped and smaller ones filled up
  // with the key colour.
  const int width = frames.front().Width();
  Picture strip(width * static_cast<int>(frames.size()), frames.front().Height(), kKeyColour);
  for (size_t k = 0; k < frames.size(); ++k) {
    for (int y = 0; y < strip.Height(); ++y)
      for (int x = 0; x < width; ++x) strip.Set(static_cast<int>(k) * width + x, y, frames[k].At(x, y));
  }
  return strip;
}

}  // namespace kobu
