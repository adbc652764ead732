// Region: a set of pixels kept as a pixman region. pixman stores it as y-x banded rectangles:
// the region is cut into horizontal bands, and each band holds the sorted, non-touching
// rectangles that cover it, all of the band's height:
//
//   band 0  [====]      [==]
//   band 1  [=================]
//   band 2        [===]
//
// so that union, intersection and difference are merges of sorted lists. pixman is seen only here.
#include "platform/Region.h"

#include <pixman.h>

#include <algorithm>
#include <new>

#include "platform/Checked.h"

namespace kobu {

// Rectangles added one by one (a window's update area, a damaged area) are only listed, and
// united into the banded region in one merge when something needs the bands; the bounding
// box and emptiness are known without that.
struct Region::Impl {
  pixman_region32_t region;
  std::vector<pixman_box32_t> pending;  // not empty, not yet in region
  pixman_box32_t pendingExtents{0, 0, 0, 0};
  Impl() { pixman_region32_init(&region); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() { pixman_region32_fini(&region); }
};

namespace {

pixman_box32_t ToBox(const Rect& rect) {
  return {rect.Left, rect.Top, rect.Right, rect.Bottom};
}

// pixman reports a failed allocation by its result (and leaves the region marked broken).
void Require(pixman_bool_t ok) {
  if (!ok) throw std::bad_alloc();
}

constexpr size_t kMostPending = size_t{1} << 16;

pixman_box32_t Enclosing(const pixman_box32_t& a, const pixman_box32_t& b) {
  return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

bool BoxContains(const pixman_box32_t& outer, const pixman_box32_t& inner) {
  return outer.x1 <= inner.x1 && outer.y1 <= inner.y1 && inner.x2 <= outer.x2 && inner.y2 <= outer.y2;
}

// The listed rectangles into the bands.
void Flush(Region::Impl& impl) {
  if (impl.pending.empty()) return;
  const int count = static_cast<int>(impl.pending.size());
  if (count == 1 && !pixman_region32_not_empty(&impl.region)) {
    pixman_region32_fini(&impl.region);
    pixman_region32_init_with_extents(&impl.region, impl.pending.data());
  } else {
    pixman_region32_t added;
    // init_rects sorts and merges any list of rectangles, overlapping or not.
    if (!pixman_region32_init_rects(&added, impl.pending.data(), count)) throw std::bad_alloc();
    const pixman_bool_t ok = pixman_region32_union(&impl.region, &impl.region, &added);
    pixman_region32_fini(&added);
    Require(ok);
  }
  impl.pending.clear();
}

// The region's bands, with every listed rectangle in them.
pixman_region32_t* Bands(const std::unique_ptr<Region::Impl>& impl) {
  Flush(*impl);
  return &impl->region;
}

}  // namespace

Region::Region() : impl_(std::make_unique<Impl>()) {}

Region::Region(const Rect& rect) : impl_(std::make_unique<Impl>()) {
  if (rect.IsEmpty()) return;
  pixman_box32_t box = ToBox(rect);
  pixman_region32_fini(&impl_->region);
  pixman_region32_init_with_extents(&impl_->region, &box);
}

Region::Region(const Region& other) : impl_(std::make_unique<Impl>()) {
  if (other.impl_) Require(pixman_region32_copy(&impl_->region, Bands(other.impl_)));
}

// A moved-from region is left empty but usable, so that it needs no special care.
Region::Region(Region&& other) noexcept : impl_(std::move(other.impl_)) {}

Region& Region::operator=(const Region& other) {
  if (this != &other) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    impl_->pending.clear();
    if (other.impl_)
      Require(pixman_region32_copy(&impl_->region, Bands(other.impl_)));
    else
      pixman_region32_clear(&impl_->region);
  }
  return *this;
}

Region& Region::operator=(Region&& other) noexcept {
  if (this != &other) impl_ = std::move(other.impl_);
  return *this;
}

Region::~Region() = default;

Region Region::FromRects(const Rect* rects, size_t count) {
  Region result;
  for (size_t i = 0; i < count; ++i) result.Unite(rects[i]);
  Flush(*result.impl_);
  return result;
}

bool Region::IsEmpty() const {
  return !impl_ || (impl_->pending.empty() && !pixman_region32_not_empty(&impl_->region));
}

Rect Region::Bounds() const {
  if (IsEmpty()) return Rect{};
  pixman_box32_t box = impl_->pendingExtents;
  if (pixman_region32_not_empty(&impl_->region)) {
    const pixman_box32_t* extents = pixman_region32_extents(&impl_->region);
    box = impl_->pending.empty() ? *extents : Enclosing(box, *extents);
  }
  return {box.x1, box.y1, box.x2, box.y2};
}

bool Region::Contains(int32_t x, int32_t y) const {
  return impl_ && pixman_region32_contains_point(Bands(impl_), x, y, nullptr);
}

std::vector<Rect> Region::Rects() const {
  std::vector<Rect> result;
  if (!impl_) return result;
  int count = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(Bands(impl_), &count);
  result.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) result.push_back({boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
  return result;
}

void Region::PiecesInto(std::vector<Rect>& pieces) const {
  pieces.clear();
  if (!impl_) return;
  int count = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(&impl_->region, &count);
  for (int i = 0; i < count; ++i) pieces.push_back({boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
  for (const pixman_box32_t& b : impl_->pending) pieces.push_back({b.x1, b.y1, b.x2, b.y2});
}

// A moved-from region has no Impl; every change gives it a fresh, empty one first.
static Region::Impl& Writable(std::unique_ptr<Region::Impl>& impl) {
  if (!impl) impl = std::make_unique<Region::Impl>();
  return *impl;
}

void Region::Offset(int32_t dx, int32_t dy) {
  if (IsEmpty()) return;
  // pixman wraps silently on overflow; a region pushed past the coordinate range is a fault.
  Rect bounds = Bounds();
  CheckedAdd(bounds.Left, dx);
  CheckedAdd(bounds.Right, dx);
  CheckedAdd(bounds.Top, dy);
  CheckedAdd(bounds.Bottom, dy);
  pixman_region32_translate(Bands(impl_), dx, dy);
}

void Region::Clear() {
  Impl& impl = Writable(impl_);
  impl.pending.clear();
  pixman_region32_clear(&impl.region);
}

Region& Region::Unite(const Region& other) {
  Impl& impl = Writable(impl_);
  if (other.IsEmpty() || this == &other) return *this;
  Require(pixman_region32_union(Bands(impl_), &impl.region, Bands(other.impl_)));
  return *this;
}

Region& Region::Unite(const Rect& rect) {
  // Through a box, not a width, so that no width of a wide rectangle can overflow.
  Impl& impl = Writable(impl_);
  if (rect.IsEmpty()) return *this;
  const pixman_box32_t box = ToBox(rect);
  impl.pendingExtents = impl.pending.empty() ? box : Enclosing(impl.pendingExtents, box);
  impl.pending.push_back(box);
  // A list that nothing reads stays bounded.
  if (impl.pending.size() >= kMostPending) Flush(impl);
  return *this;
}

Region& Region::Intersect(const Region& other) {
  Impl& impl = Writable(impl_);
  if (other.IsEmpty()) {
    Clear();
    return *this;
  }
  if (this == &other) return *this;
  Require(pixman_region32_intersect(Bands(impl_), &impl.region, Bands(other.impl_)));
  return *this;
}

Region& Region::Intersect(const Rect& rect) {
  Impl& impl = Writable(impl_);
  if (rect.IsEmpty()) {
    Clear();
    return *this;
  }
  if (IsEmpty()) return *this;
  const Rect bounds = Bounds();
  if (BoxContains(ToBox(rect), ToBox(bounds))) return *this;  // nothing is cut away
  Require(pixman_region32_intersect_rect(Bands(impl_), &impl.region, rect.Left, rect.Top,
                                         static_cast<unsigned>(int64_t{rect.Right} - rect.Left),
                                         static_cast<unsigned>(int64_t{rect.Bottom} - rect.Top)));
  return *this;
}

Region& Region::Subtract(const Region& other) {
  Impl& impl = Writable(impl_);
  if (other.IsEmpty() || IsEmpty()) return *this;
  if (this == &other) {
    Clear();
    return *this;
  }
  Require(pixman_region32_subtract(Bands(impl_), &impl.region, Bands(other.impl_)));
  return *this;
}

Region& Region::Subtract(const Rect& rect) {
  Writable(impl_);
  if (rect.IsEmpty() || IsEmpty()) return *this;
  Rect shared;
  if (!IntersectRect(shared, rect, Bounds())) return *this;  // nothing to take away
  if (BoxContains(ToBox(rect), ToBox(Bounds()))) {
    Clear();  // everything goes, as when the whole update area is validated
    return *this;
  }
  pixman_region32_t taken;
  const pixman_box32_t box = ToBox(rect);
  pixman_region32_init_with_extents(&taken, &box);
  const pixman_bool_t ok = pixman_region32_subtract(Bands(impl_), &impl_->region, &taken);
  pixman_region32_fini(&taken);
  Require(ok);
  return *this;
}

Region& Region::Xor(const Region& other) {
  Region onlyOther(other);
  onlyOther.Subtract(*this);
  Subtract(other);
  return Unite(onlyOther);
}

Region& Region::Xor(const Rect& rect) {
  return Xor(Region(rect));
}

bool operator==(const Region& a, const Region& b) {
  if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() && b.IsEmpty();
  return pixman_region32_equal(Bands(a.impl_), Bands(b.impl_));
}

}  // namespace kobu
