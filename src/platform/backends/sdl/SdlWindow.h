// A window of the SDL backend: a borderless SDL window, hidden until shown. Its window
// surface is its drawing surface, so what the engine copies there is on the screen as soon as
// Present hands it over. SDL makes a new window surface when the window's size changes; the
// drawing surface is then bound to the new one and the picture carried over.
#pragma once

#include <SDL.h>

#include <optional>

#include "platform/Bitmap.h"
#include "platform/Colour.h"
#include "platform/Surface.h"
#include "platform/Window.h"

namespace kobu {

class SdlWindow final : public Window {
 public:
  SdlWindow();
  ~SdlWindow() override;

  void SetPosition(int32_t left, int32_t top) override;
  void SetSize(int32_t width, int32_t height) override;
  Rect ScreenRect() const override { return {left_, top_, left_ + width_, top_ + height_}; }

  void SetVisible(bool visible) override;
  bool Visible() const override { return visible_; }
  void SetColour(Pixel pixel) override;
  Pixel Colour() const override { return colour_; }
  void SetCaption(const std::string& caption) override;
  void SetCursor(int16_t cursor) override;
  int16_t Cursor() const override { return cursor_; }
  void SetShape(const Region* shape) override;
  bool HitTest(int32_t x, int32_t y) const override;

  Surface& Canvas() override;
  void Present(const Rect& rect) override;
  void PresentRects(const std::vector<Rect>& rects) override;

  // Event handling of the backend.
  uint32_t SdlId() const { return id_; }
  SDL_Window* Handle() const { return window_; }
  void Exposed();           // the system lost what the window showed
  void SurfaceMayChange();  // after a size change the system made
  void ApplyCursor();       // the pointer entered: show this window's cursor

 private:
  bool HasArea() const { return width_ > 0 && height_ > 0; }
  void UpdateMapping();
  void BindSurface();
  void RebindIfReplaced();
  // Row y of what canvas_ draws on (y below canvas_.Height()).
  Pixel* Row(int32_t y) { return pixels_ + static_cast<size_t>(y) * static_cast<size_t>(stride_); }
  void FillWith(Pixel pixel);
  void CopyShadowToWindow(SDL_Rect& area);
  void PresentAll();
  bool OnlyWindowColour();

  SDL_Window* window_ = nullptr;
  uint32_t id_ = 0;
  int32_t left_ = 0;
  int32_t top_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool visible_ = false;
  bool mapped_ = false;                      // shown on the display: visible and with an area
  Pixel colour_ = MakePixel(240, 240, 240);  // clBtnFace until the owner sets one
  int16_t cursor_ = 0;
  std::optional<Region> shape_;

  Surface canvas_;
  SDL_Surface* bound_ = nullptr;  // the window surface canvas_ draws on, null: on shadow_
  Pixel* pixels_ = nullptr;       // what canvas_ draws on, stride_ pixels from row to row
  int32_t stride_ = 0;
  // Where the engine draws when the window surface is not 32-bit x8r8g8b8 of the window's size;
  // Present converts from it.
  Bitmap shadow_;
};

}  // namespace kobu
