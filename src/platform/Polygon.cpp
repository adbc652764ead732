// The polygon rasteriser behind Region::FromPolygon: an even-odd scanline fill that takes the
// pixels whose centres lie inside. A pixel (x, y) has its centre at (x + 1/2, y + 1/2); on each
// pixel row the edges crossing the centre line are found, sorted, and taken in pairs. A centre
// exactly on an edge belongs to the span that begins there (left edges in, right edges out),
// and an edge covers the rows whose centre line lies in [top, bottom) of the edge, so that
// neighbouring polygons never share a pixel. Arithmetic is exact (integers, 128-bit products).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/Error.h"
#include "platform/Int128.h"
#include "platform/Region.h"

namespace kobu {

namespace {

using Wide = WideInt;

// An edge pointing downwards: y0 < y1. Horizontal edges cross no centre line and are dropped.
struct Edge {
  int64_t X0, Y0, X1, Y1;
  bool Vertical() const { return X0 == X1; }
};

// Rows evaluated one by one (those crossed by a slanted edge) times their edges; past this a
// polygon is refused rather than hanging the caller.
constexpr int64_t kMaxRasterWork = int64_t{1} << 22;

std::vector<Edge> CollectEdges(const Point* points, size_t count) {
  std::vector<Edge> edges;
  edges.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const Point& a = points[i];
    const Point& b = points[(i + 1) % count];
    if (a.Y == b.Y) continue;
    if (a.Y < b.Y)
      edges.push_back({a.X, a.Y, b.X, b.Y});
    else
      edges.push_back({b.X, b.Y, a.X, a.Y});
  }
  return edges;
}

Wide FloorDiv(Wide n, Wide d) {  // d > 0
  Wide q = n / d;
  return (n % d != 0 && n < 0) ? q - 1 : q;
}

// The first pixel column whose centre lies at or right of the edge on row y:
// ceil(xi - 1/2) with xi = X0 + (X1 - X0)(y + 1/2 - Y0) / (Y1 - Y0).
int32_t CrossingColumn(const Edge& edge, int64_t y) {
  Wide d = 2 * Wide(edge.Y1 - edge.Y0);
  Wide n = (2 * Wide(edge.X0) - 1) * d + 2 * Wide(edge.X1 - edge.X0) * (2 * Wide(y) + 1 - 2 * Wide(edge.Y0));
  return static_cast<int32_t>(-FloorDiv(-n, 2 * d));
}

// Appends the spans of row y, [top, bottom) high, given the edges that cross it.
void AppendRowSpans(const std::vector<const Edge*>& active, int64_t y, int64_t top, int64_t bottom,
                    std::vector<int32_t>& crossings, std::vector<Rect>& out) {
  crossings.clear();
  for (const Edge* edge : active) crossings.push_back(CrossingColumn(*edge, y));
  std::sort(crossings.begin(), crossings.end());
  for (size_t i = 0; i + 1 < crossings.size(); i += 2)
    if (crossings[i] < crossings[i + 1])
      out.push_back(
          {crossings[i], static_cast<int32_t>(top), crossings[i + 1], static_cast<int32_t>(bottom)});
}

// Between two neighbouring vertex rows the set of crossing edges stays the same; where all of
// them are vertical the spans do too, and the whole stretch is one band.
void RasteriseStretch(const std::vector<const Edge*>& active, int64_t top, int64_t bottom, int64_t& work,
                      std::vector<int32_t>& crossings, std::vector<Rect>& out) {
  if (active.empty()) return;
  const bool allVertical =
      std::all_of(active.begin(), active.end(), [](const Edge* e) { return e->Vertical(); });
  if (allVertical) {
    AppendRowSpans(active, top, top, bottom, crossings, out);
    return;
  }
  work += (bottom - top) * static_cast<int64_t>(active.size());
  if (work > kMaxRasterWork) throw PlatformError("The polygon is too large.");
  for (int64_t y = top; y < bottom; ++y) AppendRowSpans(active, y, y, y + 1, crossings, out);
}

}  // namespace

Region Region::FromPolygon(const Point* points, size_t count) {
  if (points == nullptr || count < 3) return Region();
  std::vector<Edge> edges = CollectEdges(points, count);
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.Y0 < b.Y0; });
  std::vector<int64_t> rows;
  for (const Edge& edge : edges) {
    rows.push_back(edge.Y0);
    rows.push_back(edge.Y1);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

  // Walk the stretches top to bottom with the edges that cross them: an edge joins at its top
  // row and leaves at its bottom one.
  std::vector<Rect> spans;
  std::vector<int32_t> crossings;
  std::vector<const Edge*> active;
  size_t next = 0;
  int64_t work = 0;
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    const int64_t top = rows[i];
    while (next < edges.size() && edges[next].Y0 <= top) active.push_back(&edges[next++]);
    std::erase_if(active, [top](const Edge* e) { return e->Y1 <= top; });
    RasteriseStretch(active, top, rows[i + 1], work, crossings, spans);
  }
  return FromRects(spans.data(), spans.size());
}

}  // namespace kobu
