// A headless window: place, size, visibility, colour, cursor, shape and its picture.
#include "HeadlessWindow.h"

#include <algorithm>

#include "HeadlessBackend.h"
#include "platform/Checked.h"
#include "platform/Error.h"
#include "platform/Surface.h"

namespace kobu {

HeadlessWindow::HeadlessWindow() = default;

void HeadlessWindow::SetPosition(int32_t left, int32_t top) {
  // The window's rectangle must stay representable.
  CheckedAdd(left, width_);
  CheckedAdd(top, height_);
  left_ = left;
  top_ = top;
}

void HeadlessWindow::SetSize(int32_t width, int32_t height) {
  if (width < 0 || height < 0) throw PlatformError("A window cannot have a negative size.");
  CheckedAdd(left_, width);
  CheckedAdd(top_, height);
  const int32_t oldWidth = width_;
  const int32_t oldHeight = height_;
  picture_.SetSize(width, height);
  width_ = width;
  height_ = height;
  FillOutside(std::min(oldWidth, width), std::min(oldHeight, height));
  ClipUpdateArea();
  // What the resize uncovered must be painted, as on a desktop.
  Region added(Rect{0, 0, width, height});
  added.Subtract(Rect{0, 0, oldWidth, oldHeight});
  AddToUpdateArea(added);
}

// Paints the window colour everywhere outside the kept top-left part of the picture.
void HeadlessWindow::FillOutside(int32_t keptWidth, int32_t keptHeight) {
  // A window of no width has no pixels however many rows it has: walking its rows would only
  // spin (a host may ask for a width of 0 and a height of two billion).
  if (width_ <= 0) return;
  for (int32_t y = 0; y < height_; ++y) {
    Pixel* row = picture_.Row(y);
    const int32_t from = y < keptHeight ? keptWidth : 0;
    std::fill(row + from, row + width_, colour_);
  }
}

void HeadlessWindow::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  HeadlessBackend* desktop = ActiveHeadless();
  if (visible) {
    if (desktop != nullptr) desktop->WindowShown(*this);
    InvalidateAll();  // a window that appears is uncovered whole
  } else if (desktop != nullptr) {
    desktop->WindowHidden(*this);
  }
  // Last: the handler may destroy this window.
  const auto handler = visible ? Handlers.Show : Handlers.Hide;
  if (handler) handler();
}

// A picture that nothing was copied to yet shows the window colour: a new colour repaints it.
// Once anything else is on it, the picture is the owner's and stays.
void HeadlessWindow::SetColour(Pixel pixel) {
  const bool repaint = OnlyWindowColour();
  colour_ = pixel;
  if (repaint) FillOutside(0, 0);
}

bool HeadlessWindow::OnlyWindowColour() const {
  const Pixel* pixels = picture_.Data();
  const size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  return std::all_of(pixels, pixels + count, [this](Pixel pixel) { return pixel == colour_; });
}

void HeadlessWindow::SetShape(const Region* shape) {
  if (shape == nullptr) {
    shape_.reset();
  } else {
    shape_ = *shape;
  }
}

bool HeadlessWindow::HitTest(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  return !shape_ || shape_->Contains(x, y);
}

}  // namespace kobu
