// PNG files through libpng: screenshots, and pictures given to kobu-archive.
#pragma once

#include <string>

#include "Bitmap.h"

namespace kobu {

Bitmap ReadPng(const std::string& path);                      // throws PlatformError
void WritePng(const Bitmap& bitmap, const std::string& path);  // throws PlatformError

}  // namespace kobu
