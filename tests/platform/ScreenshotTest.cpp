// KobuHeadless_SavePng: the window's picture as a PNG file, read back here with libpng itself.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "HeadlessDesktop.h"
#include "platform/Colour.h"
#include "platform/Surface.h"

namespace kobu {
namespace {

using ScreenshotTest = HeadlessDesktop;

// errFailed in the type the save's result is compared in; success is 0.
const int32_t kFailed = static_cast<int32_t>(errFailed);

struct RgbPicture {
  uint32_t Width = 0;
  uint32_t Height = 0;
  std::vector<uint8_t> Rgb;
};

// Reads a PNG file as tightly packed rows of three bytes per pixel. If the file cannot be opened,
// the failure is recorded and an empty 0 x 0 picture returned.
RgbPicture ReadRgb(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  // libpng needs the structure zeroed and its version set before the read begins.
  image.version = PNG_IMAGE_VERSION;
  RgbPicture picture;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << "cannot read " << path << ": " << image.message;
    return picture;
  }
  // Must come before the buffer is sized, because PNG_IMAGE_SIZE depends on the format: 3 x 2
  // pixels in RGB take 18 bytes. libpng converts whatever the file holds to it.
  image.format = PNG_FORMAT_RGB;
  picture.Width = image.width;
  picture.Height = image.height;
  picture.Rgb.resize(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, picture.Rgb.data(), 0, nullptr)) << image.message;
  png_image_free(&image);
  return picture;
}

// The process id keeps test processes running side by side from sharing a file.
std::string TemporaryPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "-" + name)).string();
}

TEST_F(ScreenshotTest, SavedFileHoldsTheWindowsPicture) {
  std::unique_ptr<Window> window = MakeWindow(40, 50, 3, 2);
  window->SetColour(MakePixel(10, 20, 30));
  Surface& canvas = window->Canvas();
  canvas.SetPixel(0, 0, MakePixel(255, 0, 0));
  canvas.SetPixel(2, 1, MakePixel(0, 128, 255));
  const std::string path = TemporaryPath("window.png");
  ASSERT_EQ(KobuHeadless_SavePng(window->Tag(), path.c_str()), 0);

  const RgbPicture picture = ReadRgb(path);
  // The picture is in memory by now, so the file goes before any check can fail.
  std::remove(path.c_str());
  EXPECT_EQ(picture.Width, 3u);
  EXPECT_EQ(picture.Height, 2u);
  // Pixel (2, 1) starts at byte (1 * 3 + 2) * 3 = 15, the last three here; pixels not set singly
  // show the window's colour.
  const std::vector<uint8_t> expected = {255, 0,  0,  10, 20, 30, 10, 20,  30,  // top row
                                         10,  20, 30, 10, 20, 30, 0,  128, 255};
  EXPECT_EQ(picture.Rgb, expected);
}

TEST_F(ScreenshotTest, RefusesWhatCannotBeSaved) {
  std::unique_ptr<Window> window = MakeWindow(0, 0, 2, 2);
  std::unique_ptr<Window> empty = MakeWindow(0, 0, 0, 0);
  const std::string path = TemporaryPath("refused.png");
  EXPECT_EQ(KobuHeadless_SavePng(window->Tag(), nullptr), kFailed);
  EXPECT_EQ(KobuHeadless_SavePng(0, path.c_str()), kFailed);
  EXPECT_EQ(KobuHeadless_SavePng(window->Tag() + 900, path.c_str()), kFailed);
  EXPECT_EQ(KobuHeadless_SavePng(empty->Tag(), path.c_str()), kFailed);
  EXPECT_EQ(KobuHeadless_SavePng(window->Tag(), "/nonexistent-folder/x/refused.png"), kFailed);
  // The refusals given this path, for the unknown tags and the empty window, must not leave a file
  // behind.
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace kobu
