// A set of pixels as y-x banded rectangles (pixman regions underneath; nothing outside
// Region.cpp sees pixman). A value type: copies are deep, moves are cheap.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "Geometry.h"

namespace kobu {

class Region {
 public:
  Region();                           // empty
  explicit Region(const Rect& rect);  // the rectangle's pixels (empty for an empty rectangle)
  Region(const Region& other);
  Region(Region&& other) noexcept;
  Region& operator=(const Region& other);
  Region& operator=(Region&& other) noexcept;
  ~Region();

  // The pixels whose centres (x + 0.5, y + 0.5) lie inside the polygon by the even-odd rule.
  // Fewer than 3 points give an empty region. (0,0) (10,0) (10,10) (0,10) is (0,0,10,10).
  // Pixels whose centre lies on an edge belong to the polygon when the edge is a left or top
  // one, so polygons that share an edge share no pixel and leave no gap.
  // Throws PlatformError for polygons too large to rasterise.
  static Region FromPolygon(const Point* points, size_t count);
  // The union of the rectangles, in any order, overlapping or not.
  static Region FromRects(const Rect* rects, size_t count);

  bool IsEmpty() const;
  Rect Bounds() const;  // all zero when empty
  bool Contains(int32_t x, int32_t y) const;
  std::vector<Rect> Rects() const;  // the bands' rectangles, top to bottom, left to right
  // Rectangles whose union is the region, some of them perhaps overlapping, as they are kept:
  // no merging, nothing allocated beyond the room of pieces.
  void PiecesInto(std::vector<Rect>& pieces) const;

  void Offset(int32_t dx, int32_t dy);
  void Clear();
  Region& Unite(const Region& other);
  Region& Unite(const Rect& rect);
  Region& Intersect(const Region& other);
  Region& Intersect(const Rect& rect);
  Region& Subtract(const Region& other);
  Region& Subtract(const Rect& rect);
  Region& Xor(const Region& other);  // symmetric difference
  Region& Xor(const Rect& rect);

  friend bool operator==(const Region& a, const Region& b);

  struct Impl;
  Impl* Raw() const { return impl_.get(); }  // for the platform layer's own drawing code

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kobu
