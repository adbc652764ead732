// The BMP reader on any byte string: it decodes or refuses, never reads out of bounds, never
// accepts a picture above the size limit, and what it decodes survives a write and a read back
// pixel for pixel.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

#include "FuzzHost.h"
#include "platform/BmpCodec.h"
#include "platform/Error.h"

using kobu::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kobu::Bitmap picture;
  try {
    picture = kobu::ReadBmp(std::span<const uint8_t>(data, size));
  } catch (const kobu::PlatformError&) {
    return 0;  // refused
  }
  Require(picture.Width() >= 0 && picture.Height() >= 0, "a decoded picture has a negative size");
  Require(picture.Width() <= kobu::kMaxBmpSide && picture.Height() <= kobu::kMaxBmpSide,
          "a decoded picture is larger than the reader's limit");
  if (picture.IsEmpty()) return 0;

  const kobu::Bitmap again = kobu::ReadBmp(kobu::WriteBmp(picture));
  Require(again.Width() == picture.Width() && again.Height() == picture.Height(),
          "a written picture reads back with another size");
  for (int32_t y = 0; y < picture.Height(); ++y)
    for (int32_t x = 0; x < picture.Width(); ++x)
      Require(again.GetPixel(x, y) == picture.GetPixel(x, y), "a written picture reads back with other pixels");
  return 0;
}
