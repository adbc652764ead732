// PNG through libpng's simplified interface, which reports failures as results rather than
// by jumping out of our frames. Every PNG variant is read as 8-bit RGBA; the alpha channel is
// dropped (the engine's pictures are opaque, with key colours for transparency).
#include "platform/PngCodec.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "platform/BmpCodec.h"
#include "platform/Error.h"

namespace kobu {
namespace {

// Larger pictures are refused before their pixels are allocated.
constexpr uint64_t kMaxPngBytes = uint64_t{1} << 30;

// Frees libpng's state on every way out.
struct PngImage {
  png_image Image;
  PngImage() {
    std::memset(&Image, 0, sizeof Image);
    Image.version = PNG_IMAGE_VERSION;
  }
  ~PngImage() { png_image_free(&Image); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
};

[[noreturn]] void Refuse(const std::string& path, const png_image& image) {
  throw PlatformError("PNG " + path + ": " + (image.message[0] ? image.message : "cannot be read"));
}

}  // namespace

Bitmap ReadPng(const std::string& path) {
  PngImage png;
  if (!png_image_begin_read_from_file(&png.Image, path.c_str())) Refuse(path, png.Image);
  const uint32_t width = png.Image.width;
  const uint32_t height = png.Image.height;
  if (width == 0 || height == 0 || width > static_cast<uint32_t>(kMaxBmpSide) ||
      height > static_cast<uint32_t>(kMaxBmpSide) || uint64_t{width} * height * 4 > kMaxPngBytes)
    throw PlatformError("PNG " + path + ": the picture is too large");
  png.Image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  if (!png_image_finish_read(&png.Image, nullptr, rgba.data(), 0, nullptr)) Refuse(path, png.Image);
  Bitmap bitmap(static_cast<int32_t>(width), static_cast<int32_t>(height));
  const uint8_t* in = rgba.data();
  for (uint32_t y = 0; y < height; ++y) {
    Pixel* row = bitmap.Row(static_cast<int32_t>(y));
    for (uint32_t x = 0; x < width; ++x, in += 4) row[x] = MakePixel(in[0], in[1], in[2]);
  }
  return bitmap;
}

void WritePng(const Bitmap& bitmap, const std::string& path) {
  if (bitmap.IsEmpty()) throw PlatformError("PNG " + path + ": an empty picture cannot be written");
  PngImage png;
  png.Image.width = static_cast<uint32_t>(bitmap.Width());
  png.Image.height = static_cast<uint32_t>(bitmap.Height());
  png.Image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(bitmap.Width()) * bitmap.Height() * 3);
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    const Pixel* row = bitmap.Row(y);
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      rgb.push_back(static_cast<uint8_t>(row[x] >> 16));
      rgb.push_back(static_cast<uint8_t>(row[x] >> 8));
      rgb.push_back(static_cast<uint8_t>(row[x]));
    }
  }
  if (!png_image_write_to_file(&png.Image, path.c_str(), 0, rgb.data(), 0, nullptr)) Refuse(path, png.Image);
}

}  // namespace kobu
