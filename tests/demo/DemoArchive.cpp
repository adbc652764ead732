// The archive reader of the demo tests: the directory's header and entries, and the atlas as a
// zlib stream of a 24-bit bottom-up BMP, each field checked against the format.
#include "DemoArchive.h"

#include <cstring>

namespace kobu {

namespace {

// The result is false in every case, so a check can record its reason and leave the reader in one
// return statement.
bool Fail(std::string& problem, const std::string& what) {
  problem = what;
  return false;
}

// Entries are stored as they are read, so after a false result the map may still hold those that
// came before the bad one.
bool ReadDirectory(const std::vector<uint8_t>& file, std::map<std::string, ArchiveRect>& entries,
                   std::string& problem) {
  static const char kMagic[] = "ZAREVIDOZAZUV-1000\r             ";
  // The size is tested first, which keeps the 32-byte compare and the header reads after it inside
  // the file.
  if (file.size() < 48 || std::memcmp(file.data(), kMagic, 32) != 0) return Fail(problem, "directory magic");
  const uint32_t count = Le32(file, 32);
  if (Le32(file, 36) != 0 || Le32(file, 40) != 0 || Le32(file, 44) != 10)
    return Fail(problem, "directory header");
  // The header takes 48 bytes and so does each entry: 12 entries need exactly 48 + 576 = 624
  // bytes. The loop below relies on this match, as it indexes the file without further bounds
  // checks.
  if (count == 0 || file.size() != 48 + 48 * static_cast<size_t>(count))
    return Fail(problem, "directory length");
  // Counting from 1 skips the header, so the first entry starts at byte 48.
  for (uint32_t i = 1; i <= count; ++i) {
    const size_t at = 48 * static_cast<size_t>(i);
    const char* name = reinterpret_cast<const char*>(&file[at]);
    // A result of 32 means that no zero was found in the name field.
    const size_t length = strnlen(name, 32);
    if (length == 0 || length == 32) return Fail(problem, "entry name not zero-terminated");
    for (size_t k = length; k < 32; ++k)
      if (file[at + k] != 0) return Fail(problem, "entry name not zero-padded");
    const std::string id(name, length);
    for (char c : id)
      if (c >= 'a' && c <= 'z') return Fail(problem, "entry name not upper case: " + id);
    if (entries.count(id) != 0) return Fail(problem, "entry name twice: " + id);
    // A stored value above INT32_MAX turns negative here; ReadDemoArchive rejects such rectangles
    // afterwards.
    entries[id] = {static_cast<int32_t>(Le32(file, at + 32)), static_cast<int32_t>(Le32(file, at + 36)),
                   static_cast<int32_t>(Le32(file, at + 40)), static_cast<int32_t>(Le32(file, at + 44))};
  }
  return true;
}

bool ReadAtlas(const std::vector<uint8_t>& file, Pixels& atlas, std::string& problem) {
  // The pixel stream starts at byte 23: 19 bytes of magic, then the 4-byte inflated length.
  if (file.size() < 23 || std::memcmp(file.data(), "KOBUKEEPERBMP-1000\r", 19) != 0)
    return Fail(problem, "picture magic");
  const uint32_t rawLength = Le32(file, 19);
  bool complete = false;
  const std::vector<uint8_t> bmp = Inflate(file.data() + 23, file.size() - 23, complete);
  if (!complete || bmp.size() != rawLength) return Fail(problem, "zlib stream or its length");
  if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M' || Le32(bmp, 2) != bmp.size())
    return Fail(problem, "BMP file header");
  // A top-down BMP stores a negative height, so the height <= 0 test below refuses it.
  const int32_t width = static_cast<int32_t>(Le32(bmp, 18)), height = static_cast<int32_t>(Le32(bmp, 22));
  const uint32_t offset = Le32(bmp, 10), bits = bmp[28] | (bmp[29] << 8);
  if (Le32(bmp, 14) != 40 || bits != 24 || Le32(bmp, 30) != 0 || width <= 0 || height <= 0 || width > 8192 ||
      height > 8192)
    return Fail(problem, "not a 24-bit bottom-up BMP");
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 gives 15 colour bytes, and (15 + 3)
  // & ~3 makes 16.
  const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  if (offset + rowBytes * static_cast<size_t>(height) != bmp.size())
    return Fail(problem, "BMP pixel data size");
  atlas = {width, height, std::vector<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height))};
  for (int32_t y = 0; y < height; ++y) {
    // The bottom row is stored first, so with a height of 480, y = 0 reads stored row 479.
    const uint8_t* row = &bmp[offset + rowBytes * static_cast<size_t>(height - 1 - y)];
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* p = row + 3 * x;
      // BMP stores blue, green, red; the result holds red in the low byte, the same layout
      // DecodePng produces.
      atlas.Colours[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          p[2] | (p[1] << 8) | (static_cast<uint32_t>(p[0]) << 16);
    }
  }
  return true;
}

}  // namespace

// An unknown id makes at() throw std::out_of_range. Right and Bottom are exclusive, and the pixels
// are appended row by row from the top.
Pixels ReadArchive::Picture(const std::string& id) const {
  const ArchiveRect& r = Entries.at(id);
  Pixels picture{r.Right - r.Left, r.Bottom - r.Top, {}};
  for (int32_t y = r.Top; y < r.Bottom; ++y)
    for (int32_t x = r.Left; x < r.Right; ++x) picture.Colours.push_back(Atlas.At(x, y));
  return picture;
}

// The archive is returned even when a check fails, possibly half filled, so callers must look at
// problem before using it.
ReadArchive ReadDemoArchive(const std::string& base, std::string& problem) {
  ReadArchive archive;
  problem.clear();
  if (!ReadDirectory(ReadBytes(base + ".datbk"), archive.Entries, problem)) return archive;
  if (!ReadAtlas(ReadBytes(base + ".bmpbk"), archive.Atlas, problem)) return archive;
  for (const auto& [id, r] : archive.Entries) {
    if (r.Left < 0 || r.Top < 0 || r.Right <= r.Left || r.Bottom <= r.Top || r.Right > archive.Atlas.Width ||
        r.Bottom > archive.Atlas.Height) {
      problem = "entry outside the atlas or empty: " + id;
      return archive;
    }
    for (const auto& [other, o] : archive.Entries) {
      // Edges are exclusive, so neighbours may touch: one ending at Right = 16 and another
      // starting at Left = 16 are apart.
      const bool apart = r.Right <= o.Left || o.Right <= r.Left || r.Bottom <= o.Top || o.Bottom <= r.Top;
      if (other != id && !apart) {
        problem = "entries share atlas pixels: " + id + " and " + other;
        return archive;
      }
    }
  }
  return archive;
}

}  // namespace kobu
