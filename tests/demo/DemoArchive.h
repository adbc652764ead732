// Reading the image archive kobu-demo writes, by the archive format alone.
#pragma once

#include <map>
#include <string>

#include "DemoProcess.h"

namespace kobu {

// The demo's window, which its frame picture and its screenshots cover.
constexpr int32_t kDemoWindowWidth = 640;
constexpr int32_t kDemoWindowHeight = 480;

struct ArchiveRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct ReadArchive {
  std::map<std::string, ArchiveRect> Entries;
  Pixels Atlas;
  // The picture of one entry, cut out of the atlas.
  Pixels Picture(const std::string& id) const;
};

// Reads <base>.datbk and <base>.bmpbk; reports the first way they break the format through
// problem (empty when they are sound).
ReadArchive ReadDemoArchive(const std::string& base, std::string& problem);

}  // namespace kobu
