// Image handles. An archive handle keeps only its rectangle and copies out of whatever atlas
// ImageArchive holds when it draws; with no atlas (or outside it) the copy reads black.
#include "imagestore/bkbitmap2.h"

#include "engine/EngineError.h"
#include "imagestore/bmpkeep.h"
#include "platform/Checked.h"
#include "platform/Platform.h"
#include "platform/Surface.h"

namespace kobu {
namespace {

constexpr size_t kNameSize = 32;

// The picture an archive handle copies from: the atlas, or an empty picture (all black to a
// copy) while no atlas is held.
const Bitmap& AtlasSource() {
  if (ImageArchive && ImageArchive->Atlas()) return *ImageArchive->Atlas();
  static const Bitmap empty;
  return empty;
}

// Whether the pixel at (x, y) of picture has the colour of the key pixel (keyX, keyY); positions
// outside the picture, or past what 32 bits hold, read as black.
bool SameColour(const Bitmap& picture, int64_t keyX, int64_t keyY, int64_t x, int64_t y) {
  auto at = [&](int64_t px, int64_t py) -> Pixel {
    if (px < 0 || py < 0 || px >= picture.Width() || py >= picture.Height()) return kBlack;
    return picture.GetPixel(static_cast<int32_t>(px), static_cast<int32_t>(py));
  };
  return at(keyX, keyY) == at(x, y);
}

}  // namespace

std::string UpperCaseId(std::string_view id) {
  std::string upper(id);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

TBitmap2::TBitmap2(std::string_view id) {
  const std::string upper = UpperCaseId(id);
  name_ = upper.substr(0, kNameSize);
  if (upper == kPrivateImageId) return;
  if (!ImageArchive) throw EngineError("No image archive is open");
  if (ImageArchive->IndexOfID(upper) == 0) {
    ShowMessageBox("ZUZIDIDAD: ID='" + upper + "' doesn't exist");
    throw EngineError("");
  }
  ImageArchive->GetImageRect(upper, rect_);
}

TBitmap2::~TBitmap2() = default;

Bitmap& TBitmap2::GetBitmap() {
  copy_.reset();
  const int32_t width = CheckedSub(rect_.Right, rect_.Left);
  const int32_t height = CheckedSub(rect_.Bottom, rect_.Top);
  auto copy = std::make_unique<Bitmap>(width, height);
  copy->Canvas().CopyRect(copy->Bounds(), AtlasSource(), rect_);
  copy_ = std::move(copy);
  return *copy_;
}

Surface& TBitmap2::GetCanvas() {
  return GetBitmap().Canvas();
}

int32_t TBitmap2::GetWidth() const {
  return CheckedSub(rect_.Right, rect_.Left);
}

void TBitmap2::Draw(const Rect& dest, Surface& destCanvas, const Rect& src) const {
  const Rect inAtlas{CheckedAdd(src.Left, rect_.Left), CheckedAdd(src.Top, rect_.Top),
                     CheckedAdd(src.Right, rect_.Left), CheckedAdd(src.Bottom, rect_.Top)};
  destCanvas.CopyRect(dest, AtlasSource(), inAtlas);
}

bool TBitmap2::IsTransparentAt(int32_t x, int32_t y) const {
  return SameColour(AtlasSource(), rect_.Left, int64_t{rect_.Bottom} - 1, int64_t{rect_.Left} + x,
                    int64_t{rect_.Top} + y);
}

// The atlas positions are sums like those of Draw, overflow-checked: a point whose atlas column
// or row is no number fails the test, as drawing that frame fails.
bool TBitmap2::HasColourOf(int32_t keyX, int32_t keyY, int32_t x, int32_t y) const {
  return SameColour(AtlasSource(), CheckedAdd(rect_.Left, keyX), CheckedAdd(rect_.Top, keyY),
                    CheckedAdd(rect_.Left, x), CheckedAdd(rect_.Top, y));
}

void TBitmap2::ReleaseCopy() {
  copy_.reset();
}

TBitmap2Private::TBitmap2Private() : TBitmap2(kPrivateImageId) {}

TBitmap2Private::~TBitmap2Private() = default;

Surface& TBitmap2Private::GetCanvas() {
  return bitmap_.Canvas();
}

int32_t TBitmap2Private::GetWidth() const {
  return bitmap_.Width();
}

void TBitmap2Private::Draw(const Rect& dest, Surface& destCanvas, const Rect& src) const {
  destCanvas.CopyRect(dest, bitmap_, src);
}

// A private picture is its own strip: its key colour is its own bottom-left pixel.
const Surface* TBitmap2Private::OwnSurface() const {
  return &bitmap_.Canvas();
}

bool TBitmap2Private::IsTransparentAt(int32_t x, int32_t y) const {
  return SameColour(bitmap_, 0, int64_t{bitmap_.Height()} - 1, x, y);
}

bool TBitmap2Private::HasColourOf(int32_t keyX, int32_t keyY, int32_t x, int32_t y) const {
  return SameColour(bitmap_, keyX, keyY, x, y);
}

int32_t TBitmap2Private::GetHeight() const {
  return bitmap_.Height();
}

void TBitmap2Private::SetWidth(int32_t width) {
  bitmap_.SetWidth(width);
}

void TBitmap2Private::SetHeight(int32_t height) {
  bitmap_.SetHeight(height);
}

void TBitmap2Private::AssignBitmap(const Bitmap& source) {
  if (&source == &bitmap_) return;
  bitmap_.SetSize(source.Width(), source.Height());
  bitmap_.Canvas().CopyRect(source.Bounds(), source, source.Bounds());
}

}  // namespace kobu
