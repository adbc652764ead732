// Bitmap: the pixel storage of an off-screen picture and the surface bound to it. The surface
// is a separate object so that references to it stay valid while the pixels are reallocated.
#include "platform/Bitmap.h"

#include <algorithm>

#include "platform/Checked.h"
#include "platform/Error.h"
#include "platform/PixelRuns.h"
#include "platform/Surface.h"

namespace kobu {

namespace {

// Larger pictures are refused rather than letting one bad size take all memory. Rows must
// also stay addressable with a 32-bit byte stride.
constexpr size_t kMaxBitmapBytes = size_t{1} << 30;

size_t CheckedPixelCount(int32_t width, int32_t height) {
  if (width < 0 || height < 0) throw PlatformError("Invalid bitmap size.");
  size_t pixels = CheckedArea(width, height);
  size_t bytes = CheckedArea(static_cast<int64_t>(pixels), sizeof(Pixel));
  if (bytes > kMaxBitmapBytes || CheckedArea(width, sizeof(Pixel)) > INT32_MAX) throw OverflowError();
  return pixels;
}

}  // namespace

Bitmap::Bitmap() : surface_(std::make_unique<Surface>()) {}

Bitmap::Bitmap(int32_t width, int32_t height)
    : width_(width),
      height_(height),
      pixels_(CheckedPixelCount(width, height), kWhite),
      surface_(std::make_unique<Surface>()) {
  Rebind();
}

Bitmap::Bitmap(const Bitmap& other)
    : width_(other.width_),
      height_(other.height_),
      pixels_(other.pixels_),
      transparent_(other.transparent_),
      mode_(other.mode_),
      fixedColour_(other.fixedColour_),
      surface_(std::make_unique<Surface>()) {
  Rebind();
}

Bitmap& Bitmap::operator=(const Bitmap& other) {
  if (this == &other) return *this;
  pixels_ = other.pixels_;
  width_ = other.width_;
  height_ = other.height_;
  transparent_ = other.transparent_;
  mode_ = other.mode_;
  fixedColour_ = other.fixedColour_;
  Rebind();
  return *this;
}

// The surface object goes with the pixels; the moved-from bitmap gets a fresh one on demand.
Bitmap::Bitmap(Bitmap&& other) noexcept
    : width_(other.width_),
      height_(other.height_),
      pixels_(std::move(other.pixels_)),
      transparent_(other.transparent_),
      mode_(other.mode_),
      fixedColour_(other.fixedColour_),
      surface_(std::move(other.surface_)) {
  other.width_ = 0;
  other.height_ = 0;
  other.pixels_.clear();
}

// Takes the contents, surface state included, but keeps this bitmap's own surface object, so
// that references to it stay valid. The moved-from bitmap is left empty.
Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
  if (this == &other) return *this;
  std::swap(width_, other.width_);
  std::swap(height_, other.height_);
  pixels_.swap(other.pixels_);
  std::swap(transparent_, other.transparent_);
  std::swap(mode_, other.mode_);
  std::swap(fixedColour_, other.fixedColour_);
  if (surface_ && other.surface_)
    std::swap(*surface_, *other.surface_);
  else
    surface_.swap(other.surface_);
  other.width_ = 0;
  other.height_ = 0;
  other.pixels_ = LargeVector<Pixel>();
  other.Rebind();
  Rebind();
  return *this;
}

Bitmap::~Bitmap() = default;

void Bitmap::SetSize(int32_t width, int32_t height) {
  if (width == width_ && height == height_) return;
  LargeVector<Pixel> resized(CheckedPixelCount(width, height), kWhite);
  int32_t keepWidth = std::min(width, width_);
  int32_t keepHeight = std::min(height, height_);
  for (int32_t y = 0; keepWidth > 0 && y < keepHeight; ++y)
    CopyPixelRun(resized.data() + static_cast<size_t>(y) * width, Row(y), static_cast<size_t>(keepWidth));
  pixels_.swap(resized);
  width_ = width;
  height_ = height;
  Rebind();
}

void Bitmap::SetSizeInStorage(int32_t width, int32_t height) {
  if (width == width_ && height == height_) return;
  const size_t count = CheckedPixelCount(width, height);
  if (count > pixels_.capacity()) return SetSize(width, height);
  const int32_t keepWidth = std::max(0, std::min(width, width_));
  const int32_t keepHeight = std::max(0, std::min(height, height_));
  const auto oldWidth = static_cast<size_t>(width_), newWidth = static_cast<size_t>(width);
  if (count > pixels_.size()) pixels_.resize(count);
  Pixel* p = pixels_.data();
  // Rows kept move to their new places in an order that never overwrites a row not yet moved:
  // narrower rows from the top, wider ones from the bottom.
  if (keepWidth > 0 && newWidth < oldWidth) {
    for (size_t y = 1; y < static_cast<size_t>(keepHeight); ++y)
      std::copy(p + y * oldWidth, p + y * oldWidth + keepWidth, p + y * newWidth);
  } else if (keepWidth > 0 && newWidth > oldWidth) {
    for (size_t y = static_cast<size_t>(keepHeight); y-- > 1;)
      std::copy_backward(p + y * oldWidth, p + y * oldWidth + keepWidth, p + y * newWidth + keepWidth);
  }
  // What a resize adds is white.
  for (size_t y = 0; y < static_cast<size_t>(keepHeight); ++y)
    std::fill(p + y * newWidth + keepWidth, p + (y + 1) * newWidth, kWhite);
  std::fill(p + static_cast<size_t>(keepHeight) * newWidth, p + count, kWhite);
  pixels_.resize(count);
  width_ = width;
  height_ = height;
  Rebind();
}

Pixel Bitmap::GetPixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kBlack;
  return Row(y)[x];
}

void Bitmap::SetPixel(int32_t x, int32_t y, Pixel pixel) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Row(y)[x] = pixel;
}

Pixel Bitmap::TransparentPixel() const {
  if (mode_ == TransparentMode::Fixed) return fixedColour_;
  return GetPixel(0, height_ - 1);
}

Surface& Bitmap::Canvas() {
  if (!surface_) {
    surface_ = std::make_unique<Surface>();
    Rebind();
  }
  return *surface_;
}

const Surface& Bitmap::Canvas() const {
  return const_cast<Bitmap*>(this)->Canvas();
}

void Bitmap::Rebind() {
  if (surface_) surface_->Bind(pixels_.data(), width_, height_, width_);
}

}  // namespace kobu
