// BMP reading and writing. The reader first gathers everything the headers say into a
// BmpLayout, checking each field against the bytes really present, and only then allocates the
// picture and decodes rows. Colour keys compare exact colours, so every variant decodes to the
// exact 8-bit channel values the file holds (bit fields wider than 8 bits keep their top bits,
// narrower ones are scaled to 0..255).
#include "platform/BmpCodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>

#include "platform/Checked.h"
#include "platform/Error.h"

namespace kobu {
namespace {

// ReadBmp works in two stages: ReadLayout turns the headers into a BmpLayout, then DecodeRle or
// DecodeUncompressed fills a Bitmap from it. ReadLayout calls ReadSizes, CheckFormat, ReadMasks
// and ReadPalette in that order, because the later steps use the fields that the earlier ones
// filled and checked. The row decoders index raw memory on the strength of those checks and of the
// length tests made just before them. WriteBmp goes the other way on its own and shares only a few
// constants with the reader.
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
// Pictures whose pixels would take more than this are refused before anything is allocated.
constexpr uint64_t kMaxPixelBytes = uint64_t{1} << 30;

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

[[noreturn]] void Refuse(const std::string& why) {
  throw PlatformError("BMP: " + why);
}

uint16_t Le16(std::span<const uint8_t> bytes, size_t at) {
  // The offset is compared first, so the subtraction cannot wrap around; adding 2 to the offset
  // instead could overflow.
  if (at > bytes.size() || bytes.size() - at < 2) Refuse("the file ends inside its headers");
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

uint32_t Le32(std::span<const uint8_t> bytes, size_t at) {
  if (at > bytes.size() || bytes.size() - at < 4) Refuse("the file ends inside its headers");
  // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
  // would be shifted into the sign bit.
  return uint32_t{bytes[at]} | (uint32_t{bytes[at + 1]} << 8) | (uint32_t{bytes[at + 2]} << 16) |
         (uint32_t{bytes[at + 3]} << 24);
}

// One colour channel given by a bit mask: where it lies and how wide it is.
struct Channel {
  uint32_t Mask = 0;
  int Shift = 0;
  int Bits = 0;

  static Channel FromMask(uint32_t mask) {
    Channel c;
    c.Mask = mask;
    // An absent channel stops here with Bits 0, which Extract reads as 0. Going on would shift by
    // 32, which is undefined.
    if (mask == 0) return c;
    c.Shift = std::countr_zero(mask);
    const uint32_t field = mask >> c.Shift;
    // A single run of ones, once shifted down, shares no bit with its successor. 0x7C00 gives
    // 0x1F, and 0x1F & 0x20 is 0, so it passes with 5 bits; 0x0A gives 5, and 5 & 6 is 4, so it is
    // refused.
    if ((field & (field + 1)) != 0) Refuse("a bit-field mask is not one run of bits");
    c.Bits = std::popcount(field);
    return c;
  }

  uint8_t Extract(uint32_t value) const {
    if (Bits == 0) return 0;
    const uint32_t v = (value & Mask) >> Shift;
    if (Bits >= 8) return static_cast<uint8_t>(v >> (Bits - 8));
    const uint32_t max = (1u << Bits) - 1;
    // Adding half the divisor rounds to the nearest value: in a 5-bit channel 16 becomes (4080 +
    // 15) / 31 = 132, and 31 becomes exactly 255.
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
  }
};

struct BmpLayout {
  int32_t Width = 0;
  int32_t Height = 0;  // always positive; TopDown says which row comes first
  bool TopDown = false;
  uint16_t BitsPerPixel = 0;
  // A core header has no compression field, so this default stands for such files.
  uint32_t Compression = kRgb;
  // Used only for rows of 16 or 32 bits per pixel.
  std::array<Channel, 3> Masks;  // red, green, blue
  std::vector<Pixel> Palette;
  // Counted from the start of the file, not from the end of the headers.
  size_t PixelOffset = 0;
};

void ReadSizes(std::span<const uint8_t> bytes, uint32_t headerSize, BmpLayout& layout) {
  // 64 bits wide, so that the most negative 32-bit height can be negated below without overflow.
  int64_t width, height;
  if (headerSize == kCoreHeaderSize) {
    width = Le16(bytes, 18);
    height = Le16(bytes, 20);
    layout.BitsPerPixel = Le16(bytes, 24);
  } else {
    width = static_cast<int32_t>(Le32(bytes, 18));
    height = static_cast<int32_t>(Le32(bytes, 22));
    layout.BitsPerPixel = Le16(bytes, 28);
    layout.Compression = Le32(bytes, 30);
  }
  // The sign has to be noted before the next line drops it. Core headers hold unsigned 16-bit
  // sizes, so they are never top-down.
  layout.TopDown = height < 0;
  if (height < 0) height = -height;
  if (width <= 0 || height <= 0) Refuse("the picture has no pixels");
  if (width > kMaxBmpSide || height > kMaxBmpSide) Refuse("the picture is too large");
  // The side limits alone would still allow about 17 GB. At 4 bytes a pixel, 16384 by 16384 is
  // exactly the limit and passes.
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * sizeof(Pixel) > kMaxPixelBytes)
    Refuse("the picture is too large");
  layout.Width = static_cast<int32_t>(width);
  layout.Height = static_cast<int32_t>(height);
}

// Later code relies on this check: ReadPalette shifts by the bit count, and DecodeRow takes any
// depth it does not name to be 16 or 32.
void CheckFormat(const BmpLayout& layout) {
  const uint16_t bpp = layout.BitsPerPixel;
  switch (layout.Compression) {
    case kRgb:
      if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        Refuse("unsupported bits per pixel");
      return;
    case kRle8:
    case kRle4:
      if (bpp != (layout.Compression == kRle8 ? 8 : 4)) Refuse("RLE with the wrong bits per pixel");
      if (layout.TopDown) Refuse("RLE pictures cannot be top-down");
      return;
    case kBitFields:
    case kAlphaBitFields:
      if (bpp != 16 && bpp != 32) Refuse("bit fields need 16 or 32 bits per pixel");
      return;
    default:
      Refuse("unsupported compression");
  }
}

// Bit-field masks lie inside V2 and later headers, or right behind a plain info header.
size_t ReadMasks(std::span<const uint8_t> bytes, uint32_t headerSize, BmpLayout& layout) {
  const size_t headerEnd = kFileHeaderSize + headerSize;
  const bool fields = layout.Compression == kBitFields || layout.Compression == kAlphaBitFields;
  if (!fields) {
    if (layout.BitsPerPixel == 16)
      layout.Masks = {Channel::FromMask(0x7C00), Channel::FromMask(0x03E0), Channel::FromMask(0x001F)};
    else
      layout.Masks = {Channel::FromMask(0xFF0000), Channel::FromMask(0xFF00), Channel::FromMask(0xFF)};
    return headerEnd;
  }
  // Offset 54 serves both cases: it is the first byte after a 40-byte header, and also the place
  // of the masks inside a longer one.
  const size_t at = kFileHeaderSize + kInfoHeaderSize;
  for (size_t i = 0; i < 3; ++i) layout.Masks[i] = Channel::FromMask(Le32(bytes, at + 4 * i));
  if (headerSize > kInfoHeaderSize) return headerEnd;
  // The alpha variant has a fourth mask, which is stepped over and not read: the result is 70
  // instead of 66.
  return at + (layout.Compression == kAlphaBitFields ? 16 : 12);
}

void ReadPalette(std::span<const uint8_t> bytes, uint32_t headerSize, size_t at, BmpLayout& layout) {
  if (layout.BitsPerPixel > 8) return;  // a colour table beside true-colour pixels is only a hint
  const size_t entrySize = headerSize == kCoreHeaderSize ? 3 : 4;
  const uint32_t most = 1u << layout.BitsPerPixel;
  uint32_t count = headerSize == kCoreHeaderSize ? most : Le32(bytes, 46);
  // A count of zero means a full table, and a larger count is cut to what the pixels can index,
  // such as 16 entries at 4 bits.
  if (count == 0 || count > most) count = most;
  if (at > bytes.size() || (bytes.size() - at) / entrySize < count) Refuse("the colour table passes the end");
  layout.Palette.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = bytes.data() + at + i * entrySize;
    // Entries are stored blue, green, red; a fourth byte, where there is one, is ignored.
    layout.Palette[i] = MakePixel(e[2], e[1], e[0]);
  }
}

BmpLayout ReadLayout(std::span<const uint8_t> bytes) {
  // This comes before the signature test, which indexes the bytes directly, and it also keeps the
  // subtraction in the later header length check from wrapping.
  if (bytes.size() < kFileHeaderSize + 4) Refuse("the file ends inside its headers");
  if (bytes[0] != 'B' || bytes[1] != 'M') Refuse("not a BMP file");
  BmpLayout layout;
  const uint32_t headerSize = Le32(bytes, 14);
  if (headerSize != kCoreHeaderSize && headerSize != kInfoHeaderSize && headerSize != 52 &&
      headerSize != 56 && headerSize != 108 && headerSize != 124)
    Refuse("unknown header size " + std::to_string(headerSize));
  if (bytes.size() - kFileHeaderSize < headerSize) Refuse("the file ends inside its headers");
  ReadSizes(bytes, headerSize, layout);
  CheckFormat(layout);
  const size_t paletteAt = ReadMasks(bytes, headerSize, layout);
  ReadPalette(bytes, headerSize, paletteAt, layout);
  layout.PixelOffset = Le32(bytes, 10);
  if (layout.PixelOffset < paletteAt) Refuse("the pixels start inside the headers");
  // With this bound the decoders can subtract the offset from the size without wrapping. An offset
  // equal to the size passes here: uncompressed pictures are then refused for missing rows, while
  // RLE ones come out all black.
  if (layout.PixelOffset > bytes.size()) Refuse("the pixels start past the end");
  return layout;
}

Pixel PaletteColour(const BmpLayout& layout, uint32_t index) {
  // A colour table may be shorter than the pixel depth allows, so an index past its end gives
  // black instead of an error.
  return index < layout.Palette.size() ? layout.Palette[index] : kBlack;
}

// The file row number r (0 = first in the file) is picture row y.
int32_t PictureRow(const BmpLayout& layout, int32_t r) {
  return layout.TopDown ? r : layout.Height - 1 - r;
}

// Does no bounds checks of its own: DecodeUncompressed has already made sure that every byte read
// here exists.
void DecodeRow(const BmpLayout& layout, const uint8_t* row, Pixel* out) {
  const int32_t width = layout.Width;
  switch (layout.BitsPerPixel) {
    case 1:
    case 4:
    case 8: {
      const int bpp = layout.BitsPerPixel;
      const uint32_t mask = (1u << bpp) - 1;
      for (int32_t x = 0; x < width; ++x) {
        const size_t bit = static_cast<size_t>(x) * bpp;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12, so byte
        // 1 is shifted by 8 - 4 - 4 = 0 and its low half is taken.
        const uint32_t index = (row[bit / 8] >> (8 - bpp - bit % 8)) & mask;
        out[x] = PaletteColour(layout, index);
      }
      return;
    }
    case 24:
      for (int32_t x = 0; x < width; ++x, row += 3) out[x] = MakePixel(row[2], row[1], row[0]);
      return;
    default: {
      const size_t step = layout.BitsPerPixel / 8;
      for (int32_t x = 0; x < width; ++x, row += step) {
        uint32_t v = row[0] | (uint32_t{row[1]} << 8);
        if (step == 4) v |= (uint32_t{row[2]} << 16) | (uint32_t{row[3]} << 24);
        out[x] =
            MakePixel(layout.Masks[0].Extract(v), layout.Masks[1].Extract(v), layout.Masks[2].Extract(v));
      }
    }
  }
}

Bitmap DecodeUncompressed(std::span<const uint8_t> bytes, const BmpLayout& layout) {
  const uint64_t rowBits = static_cast<uint64_t>(layout.Width) * layout.BitsPerPixel;
  // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, which makes 4 units
  // or 16 bytes, though the pixels fill only 15.
  const uint64_t stride = (rowBits + 31) / 32 * 4;
  // The last row may lack its padding; every byte a pixel needs must be there.
  const uint64_t needed = stride * static_cast<uint64_t>(layout.Height - 1) + (rowBits + 7) / 8;
  // Tested before the Bitmap is made, so a short file that claims a huge picture costs no pixel
  // memory.
  if (needed > bytes.size() - layout.PixelOffset) Refuse("the pixel rows pass the end of the file");
  Bitmap bitmap(layout.Width, layout.Height);
  for (int32_t r = 0; r < layout.Height; ++r)
    DecodeRow(layout, bytes.data() + layout.PixelOffset + stride * r, bitmap.Row(PictureRow(layout, r)));
  return bitmap;
}

// Runs of RLE4 and RLE8 data, written into the picture row by row from the bottom. Pixels that
// the data skips (deltas, early ends of lines or of the picture) are black.
class RleDecoder {
 public:
  // The layout and the bitmap are held by reference and must outlive the decoder.
  RleDecoder(std::span<const uint8_t> data, const BmpLayout& layout, Bitmap& bitmap)
      : data_(data), layout_(layout), bitmap_(bitmap), four_(layout.Compression == kRle4) {}

  void Run() {
    // Data that stops between two commands ends the picture without an error, even with no end
    // marker; data that stops inside a command is refused by Next or Absolute.
    while (at_ < data_.size()) {
      const uint8_t count = Next();
      const uint8_t value = Next();
      if (count > 0) {
        // An RLE4 value holds two indices that alternate, high half first: count 5 with value 0x12
        // gives 1, 2, 1, 2, 1.
        Put(count, [&](int i) { return four_ ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value; });
      } else if (value == 0) {
        x_ = 0;
        // The row may move past the top of the picture here; only a later run or delta there is
        // refused.
        ++y_;
      } else if (value == 1) {
        return;
      } else if (value == 2) {
        const uint8_t dx = Next();
        const uint8_t dy = Next();
        // Checked before moving. A delta may land just behind the last column, since a line end
        // can follow, but its row must lie inside the picture.
        if (x_ + dx > layout_.Width || y_ + dy >= layout_.Height) Refuse("an RLE delta leaves the picture");
        x_ += dx;
        y_ += dy;
      } else {
        Absolute(value);
      }
    }
  }

 private:
  uint8_t Next() {
    if (at_ >= data_.size()) Refuse("the RLE data ends inside a run");
    return data_[at_++];
  }

  void Absolute(int count) {
    // Two RLE4 pixels share a byte, so 5 pixels take 3 bytes, and one pad byte then brings the
    // step to 4.
    const size_t bytes = four_ ? (count + 1) / 2 : count;
    if (data_.size() - at_ < bytes) Refuse("the RLE data ends inside a run");
    const uint8_t* run = data_.data() + at_;
    Put(count, [&](int i) { return four_ ? ((i % 2 == 0) ? run[i / 2] >> 4 : run[i / 2] & 0x0F) : run[i]; });
    at_ += bytes + (bytes & 1);  // absolute runs are padded to a 16-bit boundary
    // The pad byte may be missing at the very end of the data; the clamp keeps the position from
    // passing the size.
    at_ = std::min(at_, data_.size());
  }

  template <typename IndexAt>
  void Put(int count, IndexAt indexAt) {
    // Runs do not wrap onto the next row. x_ never exceeds the width, so the difference cannot be
    // negative, and nothing is written before both tests pass.
    if (y_ >= layout_.Height || count > layout_.Width - x_) Refuse("an RLE run passes the end of a row");
    // The flip is fixed, without PictureRow, because CheckFormat refuses top-down RLE.
    Pixel* row = bitmap_.Row(layout_.Height - 1 - y_);
    for (int i = 0; i < count; ++i) row[x_ + i] = PaletteColour(layout_, static_cast<uint32_t>(indexAt(i)));
    x_ += count;
  }

  std::span<const uint8_t> data_;
  const BmpLayout& layout_;
  Bitmap& bitmap_;
  bool four_;
  size_t at_ = 0;
  int32_t x_ = 0;
  int32_t y_ = 0;  // counted from the bottom row
};

Bitmap DecodeRle(std::span<const uint8_t> bytes, const BmpLayout& layout) {
  Bitmap bitmap(layout.Width, layout.Height);
  // Must come before decoding, since the decoder writes only the pixels that the data names.
  std::fill(bitmap.Data(), bitmap.Data() + CheckedArea(layout.Width, layout.Height), kBlack);
  // The decoder gets everything up to the end of the file; the image size stated in the header is
  // not consulted.
  RleDecoder(bytes.subspan(layout.PixelOffset), layout, bitmap).Run();
  return bitmap;
}

void PutLe16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutLe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

Bitmap ReadBmp(std::span<const uint8_t> bytes) {
  const BmpLayout layout = ReadLayout(bytes);
  if (layout.Compression == kRle4 || layout.Compression == kRle8) return DecodeRle(bytes, layout);
  return DecodeUncompressed(bytes, layout);
}

std::vector<uint8_t> WriteBmp(const Bitmap& bitmap) {
  const int32_t width = bitmap.Width();
  const int32_t height = bitmap.Height();
  if (bitmap.IsEmpty()) throw PlatformError("BMP: an empty picture cannot be written");
  if (width > kMaxBmpSide || height > kMaxBmpSide) throw PlatformError("BMP: the picture is too large");
  // Rounds the row up to a multiple of 4: width 5 gives 15 + 3 = 18, which is masked down to 16.
  const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint64_t pixelBytes = uint64_t{stride} * static_cast<uint32_t>(height);
  // 54 is the 14-byte file header plus the 40-byte info header. The total goes into a 32-bit
  // field, which pictures within the side limit can still exceed.
  if (pixelBytes > UINT32_MAX - 54) throw PlatformError("BMP: the picture is too large");
  std::vector<uint8_t> out;
  out.reserve(54 + pixelBytes);
  out.push_back('B');
  out.push_back('M');
  PutLe32(out, static_cast<uint32_t>(54 + pixelBytes));
  PutLe32(out, 0);
  PutLe32(out, 54);
  PutLe32(out, kInfoHeaderSize);
  PutLe32(out, static_cast<uint32_t>(width));
  PutLe32(out, static_cast<uint32_t>(height));  // positive: the bottom row comes first
  PutLe16(out, 1);
  PutLe16(out, 24);
  PutLe32(out, kRgb);
  PutLe32(out, static_cast<uint32_t>(pixelBytes));
  PutLe32(out, 2835);  // 72 dots per inch
  PutLe32(out, 2835);
  PutLe32(out, 0);
  PutLe32(out, 0);
  for (int32_t y = height - 1; y >= 0; --y) {
    const Pixel* row = bitmap.Row(y);
    for (int32_t x = 0; x < width; ++x) {
      // The low byte of a Pixel is blue, so this writes blue, green, red, the order in which
      // DecodeRow reads them back.
      out.push_back(static_cast<uint8_t>(row[x]));
      out.push_back(static_cast<uint8_t>(row[x] >> 8));
      out.push_back(static_cast<uint8_t>(row[x] >> 16));
    }
    // Zero bytes fill the row up to the stride; a width divisible by 4 needs none.
    out.resize(out.size() + (stride - static_cast<uint32_t>(width) * 3), 0);
  }
  return out;
}

}  // namespace kobu
