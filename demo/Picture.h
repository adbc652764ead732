// A picture drawn in code: colours with red in the low byte, row by row from the top, and the
// few drawing operations the demo's artwork needs. Drawing outside the picture is cut off.
#pragma once

#include <cstdint>
#include <vector>

namespace kobu {

constexpr uint32_t Rgb(uint32_t red, uint32_t green, uint32_t blue) {
  return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}

// The colour the sprites are painted on: the bottom-left pixel of every frame, which the
// engine takes as the frame's transparent colour.
constexpr uint32_t kKeyColour = Rgb(255, 0, 255);

// Mixes two colours; weight 0 gives a, 256 gives b.
uint32_t Mix(uint32_t a, uint32_t b, int weight);
// Scales a colour's brightness by percent (100 keeps it).
uint32_t Shade(uint32_t colour, int percent);
// A repeatable noise value 0..255 for a position and a seed.
int Noise(int x, int y, int seed);

struct PointF {
  double X = 0, Y = 0;
};

class Picture {
 public:
  Picture(int width, int height, uint32_t colour);

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<uint32_t>& Colours() const { return colours_; }

  uint32_t At(int x, int y) const;
  void Set(int x, int y, uint32_t colour);
  void FillRect(int left, int top, int right, int bottom, uint32_t colour);  // right, bottom exclusive
  void FillEllipse(double centreX, double centreY, double radiusX, double radiusY, uint32_t colour);
  void Line(double x0, double y0, double x1, double y1, double thickness, uint32_t colour);
  // Even-odd fill of the pixels whose centres lie inside the polygon.
  void FillPolygon(const std::vector<PointF>& points, uint32_t colour);
  // Copies another picture in, leaving out its pixels of the key colour.
  void Paste(const Picture& source, int left, int top);
  // Frame k of a strip: the part at x = k * frameWidth.
  Picture Frame(int k, int frameWidth) const;
  // The picture flipped left to right.
  Picture Mirrored() const;
  // Gives every key-coloured pixel next to a painted one the outline colour.
  void Outline(uint32_t colour);

 private:
  int width_;
  int height_;
  std::vector<uint32_t> colours_;
};

// Frames of equal size side by side, frame k at x = k * width.
Picture JoinStrip(const std::vector<Picture>& frames);

// Whether the point lies inside the polygon by the even-odd rule.
bool InsidePolygon(const std::vector<PointF>& points, double x, double y);

}  // namespace kobu
