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

#include <new>

#include "platform/Checked.h"

namespace kobu {

struct Region::Impl {
  pixman_region32_t region;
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

}  // namespace

Region::Region() : impl_(std::make_unique<Impl>()) {}

Region::Region(const Rect& rect) : impl_(std::make_unique<Impl>()) {
  if (rect.IsEmpty()) return;
  pixman_box32_t box = ToBox(rect);
  pixman_region32_fini(&impl_->region);
  pixman_region32_init_with_extents(&impl_->region, &box);
}

Region::Region(const Region& other) : impl_(std::make_unique<Impl>()) {
  Require(pixman_region32_copy(&impl_->region, &other.impl_->region));
}

// A moved-from region is left empty but usable, so that it needs no special care.
Region::Region(Region&& other) noexcept : impl_(std::move(other.impl_)) {}

Region& Region::operator=(const Region& other) {
  if (this != &other) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    Require(pixman_region32_copy(&impl_->region, &other.impl_->region));
  }
  return *this;
}

Region& Region::operator=(Region&& other) noexcept {
  if (this != &other) impl_ = std::move(other.impl_);
  return *this;
}

Region::~Region() = default;

Region Region::FromRects(const Rect* rects, size_t count) {
  std::vector<pixman_box32_t> boxes;
  boxes.reserve(count);
  for (size_t i = 0; i < count; ++i)
    if (!rects[i].IsEmpty()) boxes.push_back(ToBox(rects[i]));
  Region result;
  if (boxes.empty()) return result;
  if (boxes.size() > static_cast<size_t>(INT32_MAX)) throw OverflowError();
  pixman_region32_fini(&result.impl_->region);
  // init_rects sorts and merges any list of rectangles, overlapping or not.
  if (!pixman_region32_init_rects(&result.impl_->region, boxes.data(), static_cast<int>(boxes.size()))) {
    pixman_region32_init(&result.impl_->region);
    throw std::bad_alloc();
  }
  return result;
}

bool Region::IsEmpty() const {
  return !impl_ || !pixman_region32_not_empty(&impl_->region);
}

Rect Region::Bounds() const {
  if (IsEmpty()) return Rect{};
  const pixman_box32_t* box = pixman_region32_extents(&impl_->region);
  return {box->x1, box->y1, box->x2, box->y2};
}

bool Region::Contains(int32_t x, int32_t y) const {
  return impl_ && pixman_region32_contains_point(&impl_->region, x, y, nullptr);
}

std::vector<Rect> Region::Rects() const {
  std::vector<Rect> result;
  if (!impl_) return result;
  int count = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(&impl_->region, &count);
  result.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) result.push_back({boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
  return result;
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
  pixman_region32_translate(&impl_->region, dx, dy);
}

void Region::Clear() {
  Impl& impl = Writable(impl_);
  pixman_region32_clear(&impl.region);
}

Region& Region::Unite(const Region& other) {
  Impl& impl = Writable(impl_);
  if (other.impl_) Require(pixman_region32_union(&impl.region, &impl.region, &other.impl_->region));
  return *this;
}

Region& Region::Unite(const Rect& rect) {
  // Through a box, not a width, so that no width of a wide rectangle can overflow.
  if (rect.IsEmpty()) {
    Writable(impl_);
    return *this;
  }
  return Unite(Region(rect));
}

Region& Region::Intersect(const Region& other) {
  Impl& impl = Writable(impl_);
  if (!other.impl_) {
    pixman_region32_clear(&impl.region);
    return *this;
  }
  Require(pixman_region32_intersect(&impl.region, &impl.region, &other.impl_->region));
  return *this;
}

Region& Region::Intersect(const Rect& rect) {
  return Intersect(Region(rect));
}

Region& Region::Subtract(const Region& other) {
  Impl& impl = Writable(impl_);
  if (other.impl_) Require(pixman_region32_subtract(&impl.region, &impl.region, &other.impl_->region));
  return *this;
}

Region& Region::Subtract(const Rect& rect) {
  return Subtract(Region(rect));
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
  return pixman_region32_equal(&a.impl_->region, &b.impl_->region);
}

}  // namespace kobu
