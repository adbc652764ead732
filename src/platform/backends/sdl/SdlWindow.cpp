// An SDL window: place, size, visibility, colour, cursor, shape and its window surface.
#include "SdlWindow.h"

#include <algorithm>
#include <string>

#include "SdlBackend.h"
#include "SdlShape.h"
#include "platform/Checked.h"
#include "platform/Error.h"

namespace kobu {

namespace {

// Larger windows than this cannot have a window surface on any display SDL drives.
constexpr int32_t kLargestSide = 16384;

// X11 keeps window positions in 16 bits, and SDL reads some values near 0x1FFF0000 as
// "centred" or "undefined": the system is only ever given positions it takes literally.
int DisplayPosition(int32_t value) {
  return std::clamp(value, -32768, 32767);
}

[[noreturn]] void FailWithSdl(const char* what) {
  throw PlatformError(std::string(what) + ": " + SDL_GetError());
}

}  // namespace

SdlWindow::SdlWindow() {
  // SDL windows cannot be 0 × 0: the system window is 1 × 1 until the window has an area,
  // and stays unmapped while it has none.
  window_ = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  if (window_ == nullptr) FailWithSdl("The window could not be made");
  id_ = SDL_GetWindowID(window_);
}

SdlWindow::~SdlWindow() {
  // At exit the backend may have shut SDL down first; SDL destroyed every window then.
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_DestroyWindow(window_);
}

void SdlWindow::SetPosition(int32_t left, int32_t top) {
  CheckedAdd(left, width_);
  CheckedAdd(top, height_);
  if (left == left_ && top == top_) return;  // SDL waits for a move that never comes otherwise
  left_ = left;
  top_ = top;
  SDL_SetWindowPosition(window_, DisplayPosition(left), DisplayPosition(top));
}

void SdlWindow::SetSize(int32_t width, int32_t height) {
  if (width < 0 || height < 0) throw PlatformError("A window cannot have a negative size.");
  if (width > kLargestSide || height > kLargestSide)
    throw PlatformError("The display cannot hold a window this large.");
  CheckedAdd(left_, width);
  CheckedAdd(top_, height);
  if (width == width_ && height == height_) return;
  // SDL frees the old window surface when it makes the new one: keep the picture first.
  Bitmap kept(canvas_.Width(), canvas_.Height());
  for (int32_t y = 0; y < kept.Height(); ++y) std::copy_n(Row(y), kept.Width(), kept.Row(y));
  const int32_t oldWidth = width_;
  const int32_t oldHeight = height_;
  width_ = width;
  height_ = height;
  if (HasArea()) SDL_SetWindowSize(window_, width, height);
  BindSurface();
  FillWith(colour_);
  const int32_t keptWidth = std::min(kept.Width(), canvas_.Width());
  for (int32_t y = 0; y < std::min(kept.Height(), canvas_.Height()); ++y)
    std::copy_n(kept.Row(y), keptWidth, Row(y));
  ClipUpdateArea();
  // What the resize uncovered must be painted, as on any desktop.
  Region added(Rect{0, 0, width, height});
  added.Subtract(Rect{0, 0, oldWidth, oldHeight});
  AddToUpdateArea(added);
  UpdateMapping();
  PresentAll();
}

void SdlWindow::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  UpdateMapping();
  if (visible) InvalidateAll();  // a window that appears is uncovered whole
  // Last: the handler may destroy this window.
  const auto handler = visible ? Handlers.Show : Handlers.Hide;
  if (handler) handler();
}

// A window without an area cannot be on the display, however visible it is meant to be.
void SdlWindow::UpdateMapping() {
  const bool wanted = visible_ && HasArea();
  if (wanted == mapped_) return;
  mapped_ = wanted;
  if (!wanted) {
    SDL_HideWindow(window_);
    return;
  }
  SDL_ShowWindow(window_);
  // A window that appears takes the keyboard, as a new top-level window does on a desktop.
  SDL_RaiseWindow(window_);
  SDL_SetWindowInputFocus(window_);
  PresentAll();
  if (SdlBackend* backend = ActiveSdl()) backend->WindowShown(*this);
}

void SdlWindow::SetCaption(const std::string& caption) {
  SDL_SetWindowTitle(window_, caption.c_str());
}

// A picture that nothing was copied to yet shows the window colour: a new colour repaints it.
void SdlWindow::SetColour(Pixel pixel) {
  const bool repaint = OnlyWindowColour();
  colour_ = pixel;
  if (!repaint) return;
  FillWith(colour_);
  PresentAll();
}

bool SdlWindow::OnlyWindowColour() {
  for (int32_t y = 0; y < canvas_.Height(); ++y) {
    const Pixel* row = Row(y);
    if (!std::all_of(row, row + canvas_.Width(), [this](Pixel pixel) { return pixel == colour_; }))
      return false;
  }
  return true;
}

void SdlWindow::SetCursor(int16_t cursor) {
  cursor_ = cursor;
  if (SDL_GetMouseFocus() == window_) ApplyCursor();
}

// SDL has one cursor for all its windows: the window under the pointer shows its own.
void SdlWindow::ApplyCursor() {
  if (SdlBackend* backend = ActiveSdl()) SDL_SetCursor(backend->CursorFor(cursor_));
}

void SdlWindow::SetShape(const Region* shape) {
  if (shape == nullptr) {
    shape_.reset();
  } else {
    shape_ = *shape;
  }
  ApplyWindowShape(window_, shape);  // where the display cannot shape windows, it stays whole
}

bool SdlWindow::HitTest(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  return !shape_ || shape_->Contains(x, y);
}

Surface& SdlWindow::Canvas() {
  RebindIfReplaced();
  return canvas_;
}

// Binds the drawing surface to the window surface when that is x8r8g8b8 of the window's size;
// otherwise to the shadow picture, which Present converts from.
// Until it succeeds the drawing surface has no pixels: SDL may have freed the old ones.
void SdlWindow::BindSurface() {
  bound_ = nullptr;
  pixels_ = nullptr;
  stride_ = 0;
  canvas_.Bind(nullptr, 0, 0, 0);
  if (!HasArea()) {
    shadow_ = Bitmap();
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) FailWithSdl("The window has no drawing surface");
  const bool direct = surface->format->format == SDL_PIXELFORMAT_RGB888 && surface->pitch % 4 == 0 &&
                      surface->w == width_ && surface->h == height_ && surface->pixels != nullptr;
  if (direct) {
    bound_ = surface;
    shadow_ = Bitmap();
    pixels_ = static_cast<Pixel*>(surface->pixels);
    stride_ = surface->pitch / 4;
  } else {
    shadow_.SetSize(width_, height_);
    pixels_ = shadow_.Data();
    stride_ = width_;
  }
  canvas_.Bind(pixels_, width_, height_, stride_);
}

// SDL makes a new window surface after a size change it was not asked for through SetSize
// (full-screen mode, the window manager): bind to it; the picture is lost and painted again.
void SdlWindow::RebindIfReplaced() {
  if (bound_ == nullptr) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == bound_ && surface->w == width_ && surface->h == height_) return;
  BindSurface();
  FillWith(colour_);
  InvalidateAll();
}

void SdlWindow::SurfaceMayChange() {
  RebindIfReplaced();
}

void SdlWindow::FillWith(Pixel pixel) {
  for (int32_t y = 0; y < canvas_.Height(); ++y) std::fill_n(Row(y), canvas_.Width(), pixel);
}

void SdlWindow::Present(const Rect& rect) {
  if (!mapped_) return;
  RebindIfReplaced();
  Rect area;  // nothing when no surface is bound (a failed rebinding)
  if (!IntersectRect(area, rect, Rect{0, 0, canvas_.Width(), canvas_.Height()})) return;
  SDL_Rect target{area.Left, area.Top, area.Width(), area.Height()};
  if (bound_ == nullptr) CopyShadowToWindow(target);
  if (SDL_UpdateWindowSurfaceRects(window_, &target, 1) != 0) FailWithSdl("The window could not be updated");
}

// Many small rectangles cost the display more than their bounding one, which shows the same
// picture: outside the rectangles the window surface already holds what was presented.
void SdlWindow::PresentRects(const std::vector<Rect>& rects) {
  constexpr size_t kMostRects = 32;
  if (rects.empty() || !mapped_) return;
  if (rects.size() > kMostRects) {
    Rect bounds = rects.front();
    for (const Rect& r : rects) bounds = BoundingUnion(bounds, r);
    Present(bounds);
    return;
  }
  for (const Rect& r : rects) Present(r);
}

void SdlWindow::CopyShadowToWindow(SDL_Rect& area) {
  SDL_Surface* window = SDL_GetWindowSurface(window_);
  if (window == nullptr) FailWithSdl("The window has no drawing surface");
  SDL_Surface* shadow = SDL_CreateRGBSurfaceWithFormatFrom(shadow_.Data(), shadow_.Width(), shadow_.Height(),
                                                           32, shadow_.Width() * 4, SDL_PIXELFORMAT_RGB888);
  if (shadow == nullptr) FailWithSdl("The window picture could not be converted");
  SDL_Rect destination = area;
  const int result = SDL_BlitSurface(shadow, &area, window, &destination);
  SDL_FreeSurface(shadow);
  if (result != 0) FailWithSdl("The window picture could not be converted");
}

void SdlWindow::PresentAll() {
  Present(Rect{0, 0, width_, height_});
}

// The display shows the window surface again, and the engine paints what it has.
void SdlWindow::Exposed() {
  PresentAll();
  InvalidateAll();
}

}  // namespace kobu
