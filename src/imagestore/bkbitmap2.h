// Image handles: TBitmap2 names a rectangle of the archive's atlas by its image id and draws
// by copying out of the atlas; TBitmap2Private owns a picture of its own that the engine
// paints. Strip pictures hold frames side by side; a frame's key colour is its bottom-left pixel.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Bitmap.h"
#include "platform/Geometry.h"

namespace kobu {

class Surface;

constexpr std::string_view kPrivateImageId = "__PRIVATE";

class TBitmap2 {
 public:
  // Upper-cases the id (a-z only) and looks it up. An unknown id shows the message box
  // "ZUZIDIDAD: ID='<ID>' doesn't exist" and throws EngineError with an empty message; with no
  // archive open it throws without a message box. "__PRIVATE" consults no archive.
  explicit TBitmap2(std::string_view id);
  virtual ~TBitmap2();
  TBitmap2(const TBitmap2&) = delete;
  TBitmap2& operator=(const TBitmap2&) = delete;

  virtual Bitmap& GetBitmap();   // a stand-alone copy, owned by the handle until the next call
  virtual Surface& GetCanvas();  // archive: the surface of a fresh copy; private: its own picture
  virtual int32_t GetWidth() const;
  // Copies src (image coordinates, not clipped to the image) onto dest of destCanvas,
  // stretching when the sizes differ. Atlas pixels outside the atlas read as black.
  virtual void Draw(const Rect& dest, Surface& destCanvas, const Rect& src) const;
  // True when the pixel at (x, y) has the key colour of the picture (its bottom-left pixel).
  virtual bool IsTransparentAt(int32_t x, int32_t y) const;
  // True when the pixel at (x, y) has the colour of the pixel at (keyX, keyY), both in image
  // coordinates: a test against the key colour of one frame of a strip. Throws on a point
  // whose atlas position overflows, as Draw does.
  virtual bool HasColourOf(int32_t keyX, int32_t keyY, int32_t x, int32_t y) const;
  // The surface of a picture of the handle's own (null for an archive picture, whose pixels
  // are the atlas's), for drawing straight from it.
  virtual const Surface* OwnSurface() const { return nullptr; }
  void ReleaseCopy();

  const std::string& Name() const { return name_; }  // the upper-cased id, at most 32 characters
  const Rect& ImageRect() const { return rect_; }    // FRect; all zero for "__PRIVATE"
  int32_t ImageHeight() const { return rect_.Height(); }

 protected:
  std::string name_;
  Rect rect_;
  std::unique_ptr<Bitmap> copy_;  // FCopy
};

class TBitmap2Private : public TBitmap2 {
 public:
  TBitmap2Private();  // an empty (0 × 0) picture of its own
  ~TBitmap2Private() override;

  Surface& GetCanvas() override;
  int32_t GetWidth() const override;
  void Draw(const Rect& dest, Surface& destCanvas, const Rect& src) const override;
  bool IsTransparentAt(int32_t x, int32_t y) const override;  // reads its own picture
  bool HasColourOf(int32_t keyX, int32_t keyY, int32_t x, int32_t y) const override;
  const Surface* OwnSurface() const override;

  int32_t GetHeight() const;
  void SetWidth(int32_t width);
  void SetHeight(int32_t height);
  void AssignBitmap(const Bitmap& source);
  Bitmap& Picture() { return bitmap_; }
  const Bitmap& Picture() const { return bitmap_; }

 private:
  Bitmap bitmap_;  // FBitmap
};

// Upper-cases ASCII a-z; every other byte stays as it is.
std::string UpperCaseId(std::string_view id);

}  // namespace kobu
