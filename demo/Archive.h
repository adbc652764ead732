// The demo's image archive: its pictures packed into one atlas, written as the engine reads
// archives, a zlib-compressed 24-bit BMP file and a directory of named rectangles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Artwork.h"

namespace kobu {

struct AtlasEntry {
  std::string Id;
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct ArchiveFiles {
  std::vector<uint8_t> Pictures;   // <base>.bmpbk
  std::vector<uint8_t> Directory;  // <base>.datbk
  std::vector<AtlasEntry> Entries;
};

// Packs the pictures in rows into one atlas and makes both files' bytes.
ArchiveFiles BuildArchive(const std::vector<NamedPicture>& pictures);

// Writes <base>.bmpbk and <base>.datbk unless they already hold exactly these bytes; returns
// whether it wrote them. Throws std::runtime_error when a file cannot be written.
bool WriteArchive(const ArchiveFiles& files, const std::string& base);

}  // namespace kobu
