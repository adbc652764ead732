// A window of the headless backend: a picture in memory at a place on the virtual desktop.
// Its drawing surface is the picture's own, so whatever is copied to the window is what
// KobuHeadless_ReadPixels reads back.
#pragma once

#include <optional>

#include "platform/Bitmap.h"
#include "platform/Colour.h"
#include "platform/Window.h"

namespace kobu {

class HeadlessWindow final : public Window {
 public:
  HeadlessWindow();

  void SetPosition(int32_t left, int32_t top) override;
  void SetSize(int32_t width, int32_t height) override;
  Rect ScreenRect() const override { return {left_, top_, left_ + width_, top_ + height_}; }

  void SetVisible(bool visible) override;
  bool Visible() const override { return visible_; }
  void SetColour(Pixel pixel) override;
  Pixel Colour() const override { return colour_; }
  void SetCursor(int16_t cursor) override { cursor_ = cursor; }
  int16_t Cursor() const override { return cursor_; }
  void SetShape(const Region* shape) override;
  bool HitTest(int32_t x, int32_t y) const override;

  Surface& Canvas() override { return picture_.Canvas(); }
  void Present(const Rect&) override {}  // the picture is the window: nothing to hand over
  void PresentRects(const std::vector<Rect>&) override {}

  const Bitmap& Picture() const { return picture_; }

 private:
  void FillOutside(int32_t keptWidth, int32_t keptHeight);
  bool OnlyWindowColour() const;

  int32_t left_ = 0;
  int32_t top_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  bool visible_ = false;
  Pixel colour_ = MakePixel(240, 240, 240);  // clBtnFace until the owner sets one
  int16_t cursor_ = 0;
  std::optional<Region> shape_;
  Bitmap picture_;
};

}  // namespace kobu
