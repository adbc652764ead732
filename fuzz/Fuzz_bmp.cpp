// The BMP reader on any byte string: it decodes or refuses, never reads out of bounds, never
// accepts a picture above the size limit, and what it decodes survives a write and a read back
// pixel for pixel.
#include <cstddef>
#include <cstdint>
#include <cstring>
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
  // A few bytes of run-length data may describe a picture of a gigabyte; such pictures are
  // decoded but not written back, which would only measure the writer's speed.
  const int64_t pixels = int64_t{picture.Width()} * picture.Height();
  if (picture.IsEmpty() || pixels > (int64_t{1} << 22)) return 0;

  const kobu::Bitmap again = kobu::ReadBmp(kobu::WriteBmp(picture));
  Require(again.Width() == picture.Width() && again.Height() == picture.Height(),
          "a written picture reads back with another size");
  Require(std::memcmp(again.Data(), picture.Data(), sizeof(kobu::Pixel) * static_cast<size_t>(pixels)) == 0,
          "a written picture reads back with other pixels");
  return 0;
}
