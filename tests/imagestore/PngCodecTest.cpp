// PNG pictures as kobu-archive reads them and screenshots are written: files made here with
// libpng in several colour types read to the exact colours, what WritePng writes reads back,
// and broken files are refused.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture/ArchiveFixture.h"
#include "platform/Bitmap.h"
#include "platform/Error.h"
#include "platform/PngCodec.h"

namespace kobu {
namespace {

// Writes samples in the given simplified-interface format (8 bits, no colour map).
void WriteSamples(const std::string& path, uint32_t width, uint32_t height, uint32_t format,
                  const std::vector<uint8_t>& samples) {
  png_image image;
  // libpng's simplified interface needs the structure zeroed and its version set before the call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  // The zero stride means rows packed without padding, so samples must hold width × height ×
  // channels bytes. A failed assertion leaves only this helper; the calling test goes on.
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, samples.data(), 0, nullptr)) << image.message;
}

TEST(PngRead, ReadsEachColourTypeToItsExactColours) {
  const struct {
    const char* Name;
    uint32_t Format;
    // The format sets how many bytes make a pixel: six for the pair in RGB, two in grey, four in
    // grey with alpha.
    std::vector<uint8_t> Samples;  // two pixels
    Pixel First, Second;
  } cases[] = {
      {"RGB", PNG_FORMAT_RGB, {255, 0, 0, 1, 2, 3}, MakePixel(255, 0, 0), MakePixel(1, 2, 3)},
      {"BGR", PNG_FORMAT_BGR, {255, 0, 0, 1, 2, 3}, MakePixel(0, 0, 255), MakePixel(3, 2, 1)},
      {"grey", PNG_FORMAT_GRAY, {0, 200}, kBlack, MakePixel(200, 200, 200)},
      // Alpha is dropped; the colour stays as stored, not blended.
      {"RGBA",
       PNG_FORMAT_RGBA,
       {10, 20, 30, 255, 40, 50, 60, 0x80},
       MakePixel(10, 20, 30),
       MakePixel(40, 50, 60)},
      {"grey with alpha", PNG_FORMAT_GA, {90, 255, 91, 0x40}, MakePixel(90, 90, 90), MakePixel(91, 91, 91)},
  };
  // RGB and BGR get the same six bytes: 255, 0, 0 must read as red in one and blue in the other,
  // which shows up swapped channels.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = TempDir() + "/colour-type.png";
    WriteSamples(path, 2, 1, c.Format, c.Samples);
    const Bitmap picture = ReadPng(path);
    // Checked with ASSERT, since reading pixels makes sense only if the size is right.
    ASSERT_EQ(picture.Width(), 2);
    ASSERT_EQ(picture.Height(), 1);
    EXPECT_EQ(picture.GetPixel(0, 0), c.First);
    EXPECT_EQ(picture.GetPixel(1, 0), c.Second);
  }
}

TEST(PngWrite, WhatIsWrittenReadsBack) {
  Bitmap picture(5, 3);
  // Red and green reach at most 200 and blue stays between 249 and 255, so everything fits a byte.
  // No two pixels are equal, so swapped rows or columns would show.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) picture.SetPixel(x, y, MakePixel(x * 50, y * 100, 255 - x - y));
  const std::string path = TempDir() + "/round-trip.png";
  WritePng(picture, path);
  const Bitmap back = ReadPng(path);
  ASSERT_EQ(back.Width(), 5);
  ASSERT_EQ(back.Height(), 3);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(back.GetPixel(x, y), picture.GetPixel(x, y)) << x << "," << y;
}

TEST(PngRead, RefusesBrokenFiles) {
  Bitmap picture(4, 4);
  const std::string good = TempDir() + "/good.png";
  WritePng(picture, good);
  const std::vector<uint8_t> bytes = ReadFileBytes(good);
  // The PNG signature takes 8 bytes and the header chunk 25: length 4, type 4, data 13 and
  // checksum 4, together 33.
  std::vector<uint8_t> noPixels(bytes.begin(), bytes.begin() + 33);  // signature and header chunk only
  std::vector<uint8_t> badSignature = bytes;
  // Byte 1 of the signature is the letter P; all the other bytes stay valid, so only the signature
  // can cause the refusal.
  badSignature[1] = 'Q';
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
  } cases[] = {
      {"empty", {}},
      {"signature only", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8)},
      {"no pixel data", noPixels},
      {"cut in half", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2)},
      {"bad signature", badSignature},
      {"a BMP", MakeBmp24(1, 1, {0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = TempDir() + "/broken.png";
    // Each case overwrites the same file, so the bytes are all that differs between them.
    WriteFileBytes(path, c.Bytes);
    EXPECT_THROW(ReadPng(path), PlatformError);
  }
  // A missing file is reported with the same exception type as a damaged one.
  EXPECT_THROW(ReadPng(TempDir() + "/no-such-file.png"), PlatformError);
}

TEST(PngWrite, RefusesEmptyPicturesAndUnwritablePaths) {
  // A default Bitmap has no pixels; the path itself could be written.
  EXPECT_THROW(WritePng(Bitmap(), TempDir() + "/empty.png"), PlatformError);
  // Here the picture is valid and the missing folder is what makes the write fail.
  EXPECT_THROW(WritePng(Bitmap(1, 1), TempDir() + "/no-such-folder/x.png"), PlatformError);
}

}  // namespace
}  // namespace kobu
