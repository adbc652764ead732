// The BMP reader against files made byte by byte here, the writer by round trip and by its
// bytes, and malformed files, each of which must be refused without reading out of bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fixture/ArchiveFixture.h"
#include "platform/Bitmap.h"
#include "platform/BmpCodec.h"
#include "platform/Error.h"

namespace kobu {
namespace {

using Bytes = std::vector<uint8_t>;

// BMP fields are little-endian, so the low byte goes first. Bits above the sixteenth are dropped,
// which is how the 32-bit Width and Height of a spec fit the two-byte fields of the 12-byte
// header.
void Put16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& out, uint32_t v) {
  for (int s = 0; s < 32; s += 8) out.push_back(static_cast<uint8_t>(v >> s));
}
// Overwrites four bytes in place, low byte first, and leaves the length alone. There is no range
// check: at + 3 must lie inside the vector.
void Patch32(Bytes& bytes, size_t at, uint32_t v) {
  for (int s = 0; s < 32; s += 8) bytes[at + s / 8] = static_cast<uint8_t>(v >> s);
}

// What goes into one test file. Palette entries are {blue, green, red}; the pixel bytes are
// the file's rows exactly as stored (padding included).
struct BmpSpec {
  // MakeFile picks its layout from this value: 12 writes the short core header, 40 puts the masks
  // behind the header, and a larger value puts them inside it. The cases use designated
  // initialisers, which must follow the order of these members, so moving a member breaks them.
  uint32_t HeaderSize = 40;
  int32_t Width = 1;
  // A negative height marks a top-down file, whose first stored row is the top one.
  int32_t Height = 1;
  uint16_t BitsPerPixel = 24;
  uint32_t Compression = 0;
  // Left at 0, MakeFile works the entry count out from Palette; another value is written as it
  // stands.
  uint32_t ColoursUsed = 0;
  std::vector<std::array<uint8_t, 3>> Palette = {};
  std::vector<uint32_t> Masks = {};  // written behind a 40-byte header, or into a larger one
  Bytes Pixels = {};
};

// The header, masks and colour table are built first because the file header, which comes before
// them, needs their total length. A 40-byte header without a table and with 16 pixel bytes gives a
// pixel offset of 14 + 40 = 54 and a file size of 70. Nothing checks that the spec makes sense, so
// the malformed cases can use this function too.
Bytes MakeFile(const BmpSpec& s) {
  Bytes header;
  Put32(header, s.HeaderSize);
  if (s.HeaderSize == 12) {
    Put16(header, static_cast<uint32_t>(s.Width));
    Put16(header, static_cast<uint32_t>(s.Height));
    Put16(header, 1);
    Put16(header, s.BitsPerPixel);
  } else {
    Put32(header, static_cast<uint32_t>(s.Width));
    Put32(header, static_cast<uint32_t>(s.Height));
    Put16(header, 1);
    Put16(header, s.BitsPerPixel);
    Put32(header, s.Compression);
    Put32(header, static_cast<uint32_t>(s.Pixels.size()));
    Put32(header, 2835);
    Put32(header, 2835);
    // A short colour table says how long it is, as writers do.
    const bool shortTable = s.Palette.size() < (1u << std::min<uint32_t>(s.BitsPerPixel, 8));
    // The cap at 8 keeps the shift small for 16, 24 and 32 bits. Four colours at 4 bits are fewer
    // than 16, so 4 is written; two colours at 1 bit fill the table, so 0 is written, meaning the
    // full size. A 24-bit file has an empty palette and also gets 0.
    Put32(header, s.ColoursUsed ? s.ColoursUsed : shortTable ? static_cast<uint32_t>(s.Palette.size()) : 0);
    Put32(header, 0);
    if (s.HeaderSize > 40) {
      // Four slots are written whatever the number of masks, which brings the header to 56 bytes.
      // The resize below then cuts the fourth slot off for a 52-byte header, keeps 56 as it is,
      // and pads 108 or 124 with zeros. It must run before the palette is appended, or it would
      // cut or shift the colours.
      for (size_t i = 0; i < 4; ++i) Put32(header, i < s.Masks.size() ? s.Masks[i] : 0);
      header.resize(s.HeaderSize, 0);  // colour space fields, all zero
    } else {
      // These masks are not counted in HeaderSize, but they do move the pixels: three of them put
      // the pixel offset at 14 + 40 + 12 = 66.
      for (uint32_t mask : s.Masks) Put32(header, mask);
    }
  }
  for (const auto& entry : s.Palette) {
    header.insert(header.end(), entry.begin(), entry.end());
    // Colour table entries take four bytes, except behind the core header, where they take three.
    if (s.HeaderSize != 12) header.push_back(0);
  }
  Bytes file = {'B', 'M'};
  Put32(file, static_cast<uint32_t>(14 + header.size() + s.Pixels.size()));
  Put32(file, 0);
  // This offset tells the reader where the rows start, so it has to include the masks and the
  // colour table.
  Put32(file, static_cast<uint32_t>(14 + header.size()));
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), s.Pixels.begin(), s.Pixels.end());
  return file;
}

// MakePixel takes red, green, blue, while the pixel bytes and palette entries of the files run
// blue, green, red. B therefore appears in a file as 255, 0, 0.
constexpr Pixel R = MakePixel(255, 0, 0), G = MakePixel(0, 255, 0), B = MakePixel(0, 0, 255);
constexpr Pixel W = kWhite, K = kBlack, Y = MakePixel(255, 255, 0);

// Expected runs from the top although most files store the bottom row first, so in a two-row case
// the first stored row is the second half of Expected.
struct ReadCase {
  const char* Name;
  BmpSpec Spec;
  std::vector<Pixel> Expected;  // row by row from the top
};

// The list carries no dimensions: a 2 × 3 and a 3 × 2 picture can give the same one. Callers check
// width and height separately where that matters.
std::vector<Pixel> PixelsOf(const Bitmap& b) {
  std::vector<Pixel> out;
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) out.push_back(b.GetPixel(x, y));
  return out;
}

// In blue, green, red order these are index 0 black, 1 red, 2 green and 3 blue, the key to the
// indexed and RLE cases below.
const std::vector<std::array<uint8_t, 3>> kFourColours = {{0, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}};

// The list also supplies the seeds of the mutation test, so a case added here is mutated there as
// well.
std::vector<ReadCase> ReadCases() {
  std::vector<ReadCase> cases;
  // 24 bits, 2 × 2, bottom row first, each row padded from 6 to 8 bytes.
  cases.push_back(
      {"24 bit bottom-up",
       {.Width = 2, .Height = 2, .Pixels = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0}},
       {B, K, R, G}});
  // The bytes are those of the bottom-up case; with the sign of the height changed, the first
  // stored row, red and green, becomes the top one.
  cases.push_back(
      {"24 bit top-down",
       {.Width = 2, .Height = -2, .Pixels = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0}},
       {R, G, B, K}});
  cases.push_back(
      {"32 bit, the fourth byte ignored",
       {.Width = 2, .Height = 1, .BitsPerPixel = 32, .Pixels = {255, 0, 0, 0x80, 0, 255, 255, 0xFF}},
       {B, Y}});
  // 16 bits without masks is 5-5-5: 0x7C00 red, 0x03E0 green, 0x001F blue; 16 of 31 is 132 of 255.
  cases.push_back(
      {"16 bit 5-5-5",
       {.Width = 3, .Height = 1, .BitsPerPixel = 16, .Pixels = {0x00, 0x7C, 0xE0, 0x03, 0x10, 0x00, 0, 0}},
       {R, G, MakePixel(0, 0, 132)}});
  // The low byte comes first, so 0xE0, 0x07 is 0x07E0, all six green bits, and 0x00, 0xF8 is
  // 0xF800, all five red bits.
  cases.push_back({"16 bit bit fields 5-6-5 behind an info header",
                   {.Width = 2,
                    .Height = 1,
                    .BitsPerPixel = 16,
                    .Compression = 3,
                    .Masks = {0xF800, 0x07E0, 0x001F},
                    .Pixels = {0xE0, 0x07, 0x00, 0xF8}},
                   {G, R}});
  // The masks reverse the usual byte order. A reader that ignored them would return 0x33, 0x22,
  // 0x11 for the first pixel.
  cases.push_back({"32 bit bit fields in a V4 header, red in the low byte",
                   {.HeaderSize = 108,
                    .Width = 2,
                    .Height = 1,
                    .BitsPerPixel = 32,
                    .Compression = 3,
                    .Masks = {0x000000FF, 0x0000FF00, 0x00FF0000},
                    .Pixels = {0x11, 0x22, 0x33, 0, 0xFF, 0, 0, 0}},
                   {MakePixel(0x11, 0x22, 0x33), R}});
  // The bytes form 0x200003FF. Red is 0x200, and dropping its two lowest bits gives 0x80; blue
  // 0x3FF gives 0xFF in the same way. Taking the low eight bits instead would turn red into 0.
  cases.push_back({"32 bit ten-bit fields keep their top bits",
                   {.Width = 1,
                    .Height = 1,
                    .BitsPerPixel = 32,
                    .Compression = 6,
                    .Masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
                    .Pixels = {0xFF, 0x03, 0x00, 0x20}},  // red 0x200, green 0, blue 0x3FF
                   {MakePixel(0x80, 0, 0xFF)}});
  cases.push_back({"24 bit in a V5 header",
                   {.HeaderSize = 124, .Width = 1, .Height = 1, .Pixels = {0x33, 0x22, 0x11, 0}},
                   {MakePixel(0x11, 0x22, 0x33)}});
  // 1 bit, 9 wide: the ninth pixel is the top bit of the second byte.
  cases.push_back({"1 bit crossing a byte",
                   {.Width = 9,
                    .Height = 1,
                    .BitsPerPixel = 1,
                    .Palette = {{0, 0, 0}, {255, 255, 255}},
                    .Pixels = {0b10100000, 0b10000000, 0, 0}},
                   {W, K, W, K, K, K, K, K, W}});
  cases.push_back(
      {"4 bit, high nibble first",
       {.Width = 3, .Height = 1, .BitsPerPixel = 4, .Palette = kFourColours, .Pixels = {0x12, 0x30, 0, 0}},
       {R, G, B}});
  // The pixels follow directly after the third entry, not after a table of 256. The padding byte 0
  // is itself a valid index, red, so a reader that took it for a pixel would show a wrong colour.
  cases.push_back({"8 bit with three colours used",
                   {.Width = 3,
                    .Height = 2,
                    .BitsPerPixel = 8,
                    .ColoursUsed = 3,
                    .Palette = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}},
                    .Pixels = {0, 1, 2, 0, 2, 2, 2, 0}},
                   {B, B, B, R, G, B}});
  // Index 7 has no entry in a table of one. The pixel becomes black and the file is still
  // accepted.
  cases.push_back({"8 bit index past the colour table reads black",
                   {.Width = 2,
                    .Height = 1,
                    .BitsPerPixel = 8,
                    .ColoursUsed = 1,
                    .Palette = {{0, 0, 255}},
                    .Pixels = {0, 7, 0, 0}},
                   {R, K}});
  cases.push_back({"core header, 1 bit with three-byte colours",
                   {.HeaderSize = 12,
                    .Width = 2,
                    .Height = 1,
                    .BitsPerPixel = 1,
                    .Palette = {{255, 0, 0}, {0, 255, 0}},
                    .Pixels = {0b01000000, 0, 0, 0}},
                   {B, G}});
  cases.push_back(
      {"core header, 24 bit", {.HeaderSize = 12, .Width = 1, .Height = 1, .Pixels = {0, 255, 255, 0}}, {Y}});
  // RLE8, 4 × 3, from the bottom: a run of 3 then end of line; an absolute run of 3 (padded)
  // and a delta of (0, 1) — which skips the rest of that row and the start of the next — then
  // one pixel and the end of the picture. Skipped pixels are black.
  cases.push_back({"RLE8 runs, absolute run, delta, end",
                   {.Width = 4,
                    .Height = 3,
                    .BitsPerPixel = 8,
                    .Compression = 1,
                    .Palette = kFourColours,
                    .Pixels = {3, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 2, 0, 1, 1, 3, 0, 1}},
                   {K, K, K, B, G, B, R, K, R, R, R, K}});
  // The run 5, 0x12 alternates 1, 2, 1, 2, 1 along the bottom row. The absolute run of 3 takes its
  // nibbles 3, 2, 1 from 0x32, 0x10, which is already an even number of bytes, so no padding
  // follows. The two pixels left over in the top row stay black.
  cases.push_back({"RLE4 runs alternate nibbles; absolute run",
                   {.Width = 5,
                    .Height = 2,
                    .BitsPerPixel = 4,
                    .Compression = 2,
                    .Palette = kFourColours,
                    .Pixels = {5, 0x12, 0, 0, 0, 3, 0x32, 0x10, 0, 1}},
                   {B, G, R, K, K, R, G, R, G, R}});
  // Five nibbles take three bytes, padded to four.
  cases.push_back({"RLE4 odd absolute run is padded",
                   {.Width = 6,
                    .Height = 1,
                    .BitsPerPixel = 4,
                    .Compression = 2,
                    .Palette = kFourColours,
                    .Pixels = {0, 5, 0x12, 0x31, 0x20, 0, 1, 0x30, 0, 1}},
                   {R, G, B, R, G, B}});
  // Data that stops between two commands is accepted and the pixels decoded so far are kept.
  // Stopping inside a command is an error, which the malformed cases cover.
  cases.push_back({"RLE8 data ending without an end of picture",
                   {.Width = 2,
                    .Height = 2,
                    .BitsPerPixel = 8,
                    .Compression = 1,
                    .Palette = kFourColours,
                    .Pixels = {2, 1, 0, 0, 2, 2}},
                   {G, G, R, R}});
  // Four-bit fields scale to 0..255: 15 is 255, 8 is 136.
  cases.push_back({"16 bit 4-4-4 bit fields inside a V3 header",
                   {.HeaderSize = 56,
                    .Width = 1,
                    .Height = 1,
                    .BitsPerPixel = 16,
                    .Compression = 3,
                    .Masks = {0x0F00, 0x00F0, 0x000F, 0xF000},
                    .Pixels = {0x80, 0x0F, 0, 0}},
                   {MakePixel(255, 136, 0)}});
  // This size has room for three masks and no fourth. The bytes 1, 2, 3, 0 form 0x00030201, so red
  // is 3 and blue is 1.
  cases.push_back({"32 bit bit fields inside a V2 header",
                   {.HeaderSize = 52,
                    .Width = 1,
                    .Height = 1,
                    .BitsPerPixel = 32,
                    .Compression = 3,
                    .Masks = {0xFF0000, 0xFF00, 0xFF},
                    .Pixels = {1, 2, 3, 0}},
                   {MakePixel(3, 2, 1)}});
  return cases;
}

TEST(BmpRead, DecodesEveryVariant) {
  for (const ReadCase& c : ReadCases()) {
    SCOPED_TRACE(c.Name);
    const Bitmap b = ReadBmp(MakeFile(c.Spec));
    EXPECT_EQ(b.Width(), c.Spec.Width);
    // The sign of the height is about row order alone; the bitmap has the absolute value.
    EXPECT_EQ(b.Height(), std::abs(c.Spec.Height));
    EXPECT_EQ(PixelsOf(b), c.Expected);
  }
}

// Both fields can be derived from the rest of the file, so the reader must not size or bound
// anything by them. Offsets count from the start of the file: the info header begins at 14 and its
// image size field lies 20 bytes in, at 34.
TEST(BmpRead, IgnoresALyingImageSizeAndFileSize) {
  Bytes file = MakeFile({.Width = 1, .Height = 1, .Pixels = {0, 0, 255, 0}});
  Patch32(file, 2, 0xFFFFFFF0);   // file size
  Patch32(file, 34, 0x7FFFFFFF);  // image size
  EXPECT_EQ(PixelsOf(ReadBmp(file)), std::vector<Pixel>{R});
}

// A row of one pixel takes 3 bytes padded to 4, so two full rows would be 8 bytes. Here there are
// 7, and the missing one is padding.
TEST(BmpRead, AcceptsALastRowWithoutPadding) {
  Bytes file = MakeFile({.Width = 1, .Height = 2, .Pixels = {255, 0, 0, 0, 0, 255, 0}});
  EXPECT_EQ(PixelsOf(ReadBmp(file)), (std::vector<Pixel>{G, B}));
}

// The fixture takes colours with red in the low byte, row by row from the top: 0x123456 comes back
// as red 0x56, green 0x34, blue 0x12.
TEST(BmpRead, ReadsWhatTheArchiveFixtureWrites) {
  const std::vector<uint32_t> colours = {0x0000FF, 0x00FF00, 0xFF0000, 0x123456, 0xFFFFFF, 0x000000};
  const Bitmap b = ReadBmp(MakeBmp24(3, 2, colours));
  ASSERT_EQ(b.Width(), 3);
  ASSERT_EQ(b.Height(), 2);
  const std::vector<Pixel> expected = {R, G, B, MakePixel(0x56, 0x34, 0x12), W, K};
  EXPECT_EQ(PixelsOf(b), expected);
}

struct MalformedCase {
  const char* Name;
  Bytes File;
};

// A valid file of 70 bytes: 54 of headers and two rows of 6 bytes padded to 8. It has to stay
// valid, or the cases made from it would be refused for the wrong reason.
Bytes Good24() {
  return MakeFile({.Width = 2, .Height = 2, .Pixels = Bytes(16, 0x40)});
}
// Four one-byte pixels fill a row without padding, and MakeFile records a table of 4 entries at
// offset 46.
Bytes Good8() {
  return MakeFile(
      {.Width = 4, .Height = 1, .BitsPerPixel = 8, .Palette = kFourColours, .Pixels = {0, 1, 2, 3}});
}
Bytes Rle8(int32_t width, int32_t height, Bytes data) {
  return MakeFile({.Width = width,
                   .Height = height,
                   .BitsPerPixel = 8,
                   .Compression = 1,
                   .Palette = kFourColours,
                   .Pixels = std::move(data)});
}
// Shortens the bytes but leaves the header fields as they were, so the file promises more than it
// holds.
Bytes Cut(Bytes b, size_t size) {
  b.resize(size);
  return b;
}
// Takes its bytes by value, so the caller's file stays intact and calls can be nested to change
// two fields.
Bytes With32(Bytes b, size_t at, uint32_t v) {
  Patch32(b, at, v);
  return b;
}

// The offsets patched below are 10 for the pixel start, 14 header size, 18 width, 22 height, 30
// compression and 46 colours used.
std::vector<MalformedCase> MalformedCases() {
  const Bytes good = Good24();
  Bytes notBm = good;
  notBm[0] = 'P';
  Bytes bpp7 = good;
  // Offset 28 is the low byte of the bits per pixel; the high byte is already 0.
  bpp7[28] = 7;
  // Some cases sit right at a limit. Cutting 3 of the 70 bytes leaves 67, while the last row
  // starts at 62 and needs 6, so one pixel byte is missing; losing just the 2 padding bytes would
  // be allowed. Width 3 makes rows of 12 bytes, 24 in all, against 16 present. Colours used of 0
  // at 8 bits means 256 entries, 1024 bytes, far past the end of the small file.
  return {
      {"empty", {}},
      {"file header only", Cut(good, 14)},
      {"cut inside the info header", Cut(good, 30)},
      {"not BM", notBm},
      {"unknown header size", With32(good, 14, 64)},
      {"header size past the end", With32(good, 14, 124)},
      {"width 0", With32(good, 18, 0)},
      {"height 0", With32(good, 22, 0)},
      {"negative width", With32(good, 18, static_cast<uint32_t>(-2))},
      {"width 65536", With32(good, 18, 65536)},
      {"height -65536", With32(good, 22, static_cast<uint32_t>(-65536))},
      {"lowest height", With32(good, 22, 0x80000000u)},
      {"65535 × 65535 exceeds memory", With32(With32(good, 18, 65535), 22, 65535)},
      {"7 bits per pixel", bpp7},
      {"JPEG compression", With32(good, 30, 4)},
      {"RLE8 with 24 bits per pixel", With32(good, 30, 1)},
      {"bit fields with 24 bits", With32(good, 30, 3)},
      {"rows past the end by a byte", Cut(good, good.size() - 3)},
      {"width lies: rows past the end", With32(good, 18, 3)},
      {"height lies: rows past the end", With32(good, 22, 3)},
      {"pixels start past the end", With32(good, 10, static_cast<uint32_t>(good.size() + 1))},
      {"pixels start inside the header", With32(good, 10, 20)},
      {"colour table past the end", With32(Good8(), 46, 200)},
      {"default colour table past the end", With32(Good8(), 46, 0)},
      {"masks missing", MakeFile({.Width = 1, .Height = 1, .BitsPerPixel = 16, .Compression = 3})},
      {"mask not one run of bits", MakeFile({.Width = 1,
                                             .Height = 1,
                                             .BitsPerPixel = 16,
                                             .Compression = 3,
                                             .Masks = {0xF00F, 0x0F0, 0},
                                             .Pixels = {0, 0, 0, 0}})},
      {"RLE run past a row", Rle8(4, 1, {5, 1, 0, 1})},
      {"RLE run past a row after pixels", Rle8(4, 1, {3, 1, 2, 1, 0, 1})},
      {"RLE absolute run past a row", Rle8(2, 1, {0, 3, 1, 1, 1, 0, 0, 1})},
      {"RLE absolute run past the data", Rle8(8, 1, {0, 6, 1, 1})},
      {"RLE delta past the right edge", Rle8(4, 2, {0, 2, 5, 0, 0, 1})},
      {"RLE delta past the last row", Rle8(4, 2, {0, 2, 0, 2, 0, 1})},
      {"RLE run below the last row", Rle8(4, 1, {0, 0, 1, 1})},
      {"RLE cut inside a command", Rle8(4, 1, {2})},
      {"RLE top-down", With32(Rle8(4, 1, {0, 1}), 22, static_cast<uint32_t>(-1))},
      {"RLE4 run past a row", MakeFile({.Width = 3,
                                        .Height = 1,
                                        .BitsPerPixel = 4,
                                        .Compression = 2,
                                        .Palette = kFourColours,
                                        .Pixels = {4, 0x12, 0, 1}})},
  };
}

TEST(BmpRead, RefusesMalformedFiles) {
  for (const MalformedCase& c : MalformedCases()) {
    SCOPED_TRACE(c.Name);
    // The type matters: another exception, such as a failed allocation for the 65535 × 65535
    // picture, fails the test.
    EXPECT_THROW(ReadBmp(c.File), PlatformError);
  }
}

// Every byte string decodes or is refused with a PlatformError; run under the sanitizers this
// also shows that nothing is read out of bounds.
TEST(BmpRead, MutatedFilesDecodeOrAreRefused) {
  // The seed is fixed and the standard defines this generator's sequence, so a failing round comes
  // up again on the next run.
  std::mt19937 random(20261222);
  std::vector<Bytes> seeds;
  // Starting from valid files lets many mutations get past the header checks and into the row and
  // RLE decoding.
  for (const ReadCase& c : ReadCases()) seeds.push_back(MakeFile(c.Spec));
  for (int round = 0; round < 3000; ++round) {
    Bytes file = seeds[round % seeds.size()];
    const int changes = 1 + static_cast<int>(random() % 4);
    // The new byte may equal the old one, so a round can leave its file valid. The modulo needs a
    // file that is not empty, which is why the cut comes after this loop.
    for (int i = 0; i < changes; ++i) file[random() % file.size()] = static_cast<uint8_t>(random());
    // About one file in four is cut, to a length from 0 up to its full size; the + 1 makes the
    // full size possible.
    if (random() % 4 == 0) file.resize(random() % (file.size() + 1));
    try {
      const Bitmap b = ReadBmp(file);
      // A file with zero width or height must be refused, so a picture that decodes has pixels. An
      // exception of another type is not caught here and fails the test.
      EXPECT_FALSE(b.IsEmpty());
    } catch (const PlatformError&) {
    }
  }
}

TEST(BmpWrite, WritesA24BitBottomUpFileWithAnInfoHeader) {
  Bitmap b(3, 2);
  b.SetPixel(0, 0, MakePixel(1, 2, 3));
  b.SetPixel(2, 1, MakePixel(4, 5, 6));
  const Bytes file = WriteBmp(b);
  const uint32_t stride = 12;  // 9 bytes of pixels padded to 12
  // This must stop the test on failure, since the checks below index the file without looking at
  // its size.
  ASSERT_EQ(file.size(), 54 + 2 * stride);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  // Reads four bytes, low byte first, the reverse of Put32.
  auto le32 = [&](size_t at) {
    return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24;
  };
  EXPECT_EQ(le32(2), 54 + 2 * stride);
  EXPECT_EQ(le32(10), 54u);
  EXPECT_EQ(le32(14), 40u);
  EXPECT_EQ(le32(18), 3u);
  EXPECT_EQ(le32(22), 2u);  // positive height: bottom row first
  EXPECT_EQ(file[28], 24);
  EXPECT_EQ(le32(30), 0u);
  // The first stored row is the bottom one: white, white, then (4, 5, 6) as blue, green, red.
  const Bytes bottom(file.begin() + 54, file.begin() + 54 + stride);
  EXPECT_EQ(bottom, (Bytes{255, 255, 255, 255, 255, 255, 6, 5, 4, 0, 0, 0}));
  // The second stored row is the top one. Its first pixel, (1, 2, 3), is written blue first as 3,
  // 2, 1.
  EXPECT_EQ(file[54 + stride], 3);
  EXPECT_EQ(file[54 + stride + 1], 2);
  EXPECT_EQ(file[54 + stride + 2], 1);
}

// Widths 1 to 5 give rows of 3, 6, 9, 12 and 15 bytes, hence 1, 2, 3, 0 and 1 bytes of padding.
// Red follows x and green follows y, so a shifted or swapped pixel shows. A mistake shared by
// reader and writer would cancel out here; the byte checks in the test above guard against that.
TEST(BmpWrite, RoundTripsEveryRowPadding) {
  for (int32_t width = 1; width <= 5; ++width) {
    SCOPED_TRACE(width);
    Bitmap b(width, 3);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < width; ++x) b.SetPixel(x, y, MakePixel(x * 40, y * 80, (x + y) * 20 + 1));
    const Bitmap back = ReadBmp(WriteBmp(b));
    ASSERT_EQ(back.Width(), width);
    ASSERT_EQ(back.Height(), 3);
    EXPECT_EQ(PixelsOf(back), PixelsOf(b));
  }
}

// The reader refuses a width or height of 0, so a file written for an empty bitmap could not be
// read back.
TEST(BmpWrite, RefusesAnEmptyPicture) {
  EXPECT_THROW(WriteBmp(Bitmap()), PlatformError);
}

}  // namespace
}  // namespace kobu
