// Points, sizes and rectangles. Rectangles are right- and bottom-exclusive, as everywhere in
// the engine: (0, 0, 10, 10) covers the pixels 0..9 in both directions.
#pragma once

#include <algorithm>
#include <cstdint>

namespace kobu {

struct Point {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int32_t Width = 0;
  int32_t Height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;

  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(int32_t x, int32_t y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  // The rectangle moved by (dx, dy); callers pass values already known to fit.
  Rect Offset(int32_t dx, int32_t dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The overlap of a and b in out; an empty (all-zero) rectangle and false when they do not
// overlap.
inline bool IntersectRect(Rect& out, const Rect& a, const Rect& b) {
  Rect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
         std::min(a.Bottom, b.Bottom)};
  if (r.IsEmpty() || a.IsEmpty() || b.IsEmpty()) {
    out = Rect{};
    return false;
  }
  out = r;
  return true;
}

inline Rect Intersection(const Rect& a, const Rect& b) {
  Rect r;
  IntersectRect(r, a, b);
  return r;
}

// The smallest rectangle holding both; an empty one adds nothing.
inline Rect BoundingUnion(const Rect& a, const Rect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

inline bool PointInRect(const Rect& r, int32_t x, int32_t y) { return r.Contains(x, y); }

}  // namespace kobu
