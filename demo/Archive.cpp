// Writing the demo's archive. The picture file is the magic "KOBUKEEPERBMP-1000\r", the BMP's
// length as 32-bit little-endian, then one zlib stream (level 9) of a 24-bit bottom-up BMP. The
// directory file is a 48-byte header (magic "ZAREVIDOZAZUV-1000\r" padded with spaces, entry
// count, 0, 0, 10) and one 48-byte entry per picture: its zero-padded upper-case name and its
// rectangle in the atlas, right and bottom exclusive.
#include "Archive.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <numeric>
#include <stdexcept>

namespace kobu {

namespace {

// Packs pictures into one atlas and encodes it as two byte buffers, then writes them to disk.
// BuildArchive drives the encoding: PlaceInRows picks the rectangles, the pixels are copied into
// an atlas of that height, and the two encoders turn the atlas and the same rectangles into file
// bytes. Entries and pictures share one index throughout. WriteArchive is a separate step that
// touches the disk only if the bytes differ, which works because the packing and encoding give the
// same bytes for the same pictures.
constexpr int32_t kAtlasWidth = 1024;
constexpr int32_t kGap = 1;  // neighbours never share a pixel

void PutLe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutLe16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// Places the pictures in rows, tallest first; returns the atlas height.
int32_t PlaceInRows(const std::vector<NamedPicture>& pictures, std::vector<AtlasEntry>& entries) {
  std::vector<size_t> order(pictures.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Sorting indices leaves the pictures in place, and a stable sort keeps equal heights in input
  // order, so the layout is repeatable.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return pictures[a].Art.Height() > pictures[b].Art.Height(); });
  entries.resize(pictures.size());
  int32_t x = 0, y = 0, rowHeight = 0;
  for (size_t i : order) {
    const Picture& art = pictures[i].Art;
    if (art.Width() > kAtlasWidth)
      throw std::runtime_error("picture wider than the atlas: " + pictures[i].Id);
    // A picture may end exactly at 1024. After FRAME (640 wide), GRASS (64) and TREE (96), x is
    // 803; BUTTON_ADD is 384 wide and would end at 1187, so it opens a new row at y = 480 + 1 =
    // 481.
    if (x + art.Width() > kAtlasWidth) {
      x = 0;
      y += rowHeight + kGap;
      rowHeight = 0;
    }
    // Stored under the original index, not the sorted one, because BuildArchive pairs entry i with
    // picture i.
    entries[i] = {pictures[i].Id, x, y, x + art.Width(), y + art.Height()};
    x += art.Width() + kGap;
    rowHeight = std::max(rowHeight, art.Height());
  }
  // No gap follows the last row. With no pictures this is 0.
  return y + rowHeight;
}

std::vector<uint8_t> EncodeBmp24(const Picture& atlas) {
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16, while
  // the atlas width of 1024 needs 3072 and gets no padding.
  const uint32_t rowBytes = (static_cast<uint32_t>(atlas.Width()) * 3 + 3) & ~3u;
  const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(atlas.Height());
  std::vector<uint8_t> bmp;
  bmp.reserve(54 + pixelBytes);
  bmp.push_back('B');
  bmp.push_back('M');
  PutLe32(bmp, 54 + pixelBytes);
  PutLe32(bmp, 0);
  PutLe32(bmp, 54);
  PutLe32(bmp, 40);
  PutLe32(bmp, static_cast<uint32_t>(atlas.Width()));
  PutLe32(bmp, static_cast<uint32_t>(atlas.Height()));  // positive: bottom-up rows
  PutLe16(bmp, 1);
  PutLe16(bmp, 24);
  PutLe32(bmp, 0);  // no compression
  PutLe32(bmp, pixelBytes);
  PutLe32(bmp, 2835);
  PutLe32(bmp, 2835);
  PutLe32(bmp, 0);
  PutLe32(bmp, 0);
  // The last row goes first, to match the positive height in the header.
  for (int32_t y = atlas.Height() - 1; y >= 0; --y) {
    for (int32_t x = 0; x < atlas.Width(); ++x) {
      const uint32_t colour = atlas.At(x, y);
      bmp.push_back(static_cast<uint8_t>(colour >> 16));  // blue
      bmp.push_back(static_cast<uint8_t>(colour >> 8));   // green
      bmp.push_back(static_cast<uint8_t>(colour));        // red
    }
    for (uint32_t pad = static_cast<uint32_t>(atlas.Width()) * 3; pad < rowBytes; ++pad) bmp.push_back(0);
  }
  return bmp;
}

std::vector<uint8_t> EncodePictureFile(const std::vector<uint8_t>& bmp) {
  static const char kMagic[] = "KOBUKEEPERBMP-1000\r";
  // Copies 19 characters, which leaves out the literal's terminating zero.
  std::vector<uint8_t> file(kMagic, kMagic + 19);
  // This is the length before compression, so a reader can size its buffer before inflating.
  PutLe32(file, static_cast<uint32_t>(bmp.size()));
  uLongf packedSize = compressBound(static_cast<uLong>(bmp.size()));
  std::vector<uint8_t> packed(packedSize);
  // packedSize goes in as the buffer's capacity and comes back as the length used; only that many
  // bytes are appended below.
  if (compress2(packed.data(), &packedSize, bmp.data(), static_cast<uLong>(bmp.size()), 9) != Z_OK)
    throw std::runtime_error("zlib could not compress the atlas");
  file.insert(file.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
  return file;
}

std::vector<uint8_t> EncodeDirectory(const std::vector<AtlasEntry>& entries) {
  std::string magic = "ZAREVIDOZAZUV-1000\r";
  magic.append(32 - magic.size(), ' ');
  std::vector<uint8_t> file(magic.begin(), magic.end());
  PutLe32(file, static_cast<uint32_t>(entries.size()));
  PutLe32(file, 0);
  PutLe32(file, 0);
  PutLe32(file, 10);
  for (const AtlasEntry& entry : entries) {
    // At most 31 characters, so the 32-byte name field keeps at least one closing zero.
    if (entry.Id.empty() || entry.Id.size() > 31) throw std::runtime_error("bad image id: " + entry.Id);
    for (char c : entry.Id) {
      if (c >= 'a' && c <= 'z') throw std::runtime_error("image ids are stored in upper case: " + entry.Id);
    }
    std::vector<uint8_t> name(32, 0);
    std::copy(entry.Id.begin(), entry.Id.end(), name.begin());
    file.insert(file.end(), name.begin(), name.end());
    PutLe32(file, static_cast<uint32_t>(entry.Left));
    PutLe32(file, static_cast<uint32_t>(entry.Top));
    PutLe32(file, static_cast<uint32_t>(entry.Right));
    PutLe32(file, static_cast<uint32_t>(entry.Bottom));
  }
  return file;
}

bool FileHolds(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // The extra parentheses around the first iterator stop the line from being parsed as a function
  // declaration.
  const std::vector<uint8_t> present((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return present == bytes;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the check below also catches a write that fails only at that
  // point.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

ArchiveFiles BuildArchive(const std::vector<NamedPicture>& pictures) {
  ArchiveFiles files;
  const int32_t height = PlaceInRows(pictures, files.Entries);
  // Picture refuses a height of 0, so an empty list still gets a one-row atlas. Gaps and unused
  // space stay at colour 0.
  Picture atlas(kAtlasWidth, std::max(height, 1), 0);
  // Copies with Set rather than Paste: Paste skips the key colour, which would leave 0 where the
  // sprites need their key pixels.
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Picture& art = pictures[i].Art;
    for (int32_t y = 0; y < art.Height(); ++y)
      for (int32_t x = 0; x < art.Width(); ++x)
        atlas.Set(files.Entries[i].Left + x, files.Entries[i].Top + y, art.At(x, y));
  }
  files.Pictures = EncodePictureFile(EncodeBmp24(atlas));
  files.Directory = EncodeDirectory(files.Entries);
  return files;
}

bool WriteArchive(const ArchiveFiles& files, const std::string& base) {
  const std::string pictures = base + ".bmpbk", directory = base + ".datbk";
  // If either file differs, both are rewritten, so the rectangles on disk belong to the atlas
  // beside them.
  if (FileHolds(pictures, files.Pictures) && FileHolds(directory, files.Directory)) return false;
  WriteFile(pictures, files.Pictures);
  WriteFile(directory, files.Directory);
  return true;
}

}  // namespace kobu
