// Windows BMP files. The reader takes core, info, V4 and V5 headers; 1, 4, 8, 16, 24 and
// 32 bits per pixel; bit fields; RLE4 and RLE8; bottom-up and top-down rows. Any byte string
// either decodes or is refused with a PlatformError; nothing is read out of bounds, and no
// picture wider or higher than kMaxBmpSide pixels is accepted. The writer writes 24-bit
// bottom-up files with an info header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Bitmap.h"

namespace kobu {

constexpr int32_t kMaxBmpSide = 65535;

Bitmap ReadBmp(std::span<const uint8_t> bytes);
std::vector<uint8_t> WriteBmp(const Bitmap& bitmap);

}  // namespace kobu
