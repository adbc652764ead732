// Pictures packed by kobu-archive, shown by the engine: a canvas whose frame and background
// pictures come from a packed archive shows them pixel for pixel.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixture/CanvasFixture.h"

namespace kobu {
namespace {

// The view covers x 6 to 17 and y 4 to 12 of the 30 by 20 window, so the frame stays visible on
// all four sides of it and an offset in either direction shows.
constexpr int32_t kWidth = 30, kHeight = 20;
constexpr int32_t kViewLeft = 6, kViewTop = 4, kViewWidth = 12, kViewHeight = 9;

// No two frame pixels share a colour: x goes to the low byte (at most 29 * 8 = 232) and y to the
// next (at most 19 * 12 = 228), and neither overflows its byte.
uint32_t FrameColour(int32_t x, int32_t y) {
  return static_cast<uint32_t>(x * 8) | (static_cast<uint32_t>(y * 12) << 8);
}
// The 0x40 in the third byte, which FrameColour leaves at zero, keeps every background pixel
// different from every frame pixel. The axes also change places: y is in the low byte here.
uint32_t BackColour(int32_t x, int32_t y) {
  return 0x400000u | static_cast<uint32_t>(y * 20) | (static_cast<uint32_t>(x * 16) << 8);
}

std::vector<uint32_t> Picture(int32_t width, int32_t height, uint32_t (*colour)(int32_t, int32_t)) {
  std::vector<uint32_t> colours;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) colours.push_back(colour(x, y));
  return colours;
}

// Runs the packer in a child process and returns its exit code. 127 means execv failed, -1 that
// the fork or the wait failed or a signal ended the child.
int Pack(const std::vector<std::string>& args) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::vector<char*> argv{const_cast<char*>(KOBU_ARCHIVE_TOOL)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(KOBU_ARCHIVE_TOOL, argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class PackedArchiveDrawTest : public ::testing::Test {
 protected:
  void SetUp() override { StartHeadlessEngine(); }
  void TearDown() override { KillAllCanvases(); }
};

TEST_F(PackedArchiveDrawTest, TheEngineShowsPackedPicturesPixelForPixel) {
  const std::string dir = TempDir() + "/packed-draw";
  ::mkdir(dir.c_str(), 0755);
  // Other pictures around them, so that a picture drawn from the wrong place shows.
  WriteFileBytes(dir + "/frame.bmp", MakeBmp24(kWidth, kHeight, Picture(kWidth, kHeight, FrameColour)));
  WriteFileBytes(dir + "/back.bmp",
                 MakeBmp24(kViewWidth, kViewHeight, Picture(kViewWidth, kViewHeight, BackColour)));
  // At 25 pixels the filler is the tallest, so it takes the first shelf and pushes the frame down
  // to (0, 25) and the background to (0, 45). Neither lies at the atlas origin.
  WriteFileBytes(dir + "/filler.bmp", MakeBmp24(7, 25, std::vector<uint32_t>(7 * 25, 0x00FFFF)));
  WriteFileBytes(dir + "/dot.bmp", MakeBmp24(1, 1, {0xFF00FF}));
  const std::string base = dir + "/atlas";
  // The background gets its id from --id, so it is stored as WORKSPACE and not as BACK.
  ASSERT_EQ(Pack({"pack", base, dir + "/filler.bmp", dir + "/frame.bmp", dir + "/dot.bmp", "--id",
                  "Workspace=" + dir + "/back.bmp"}),
            0);

  // Ids in any case: the engine upper-cases them, as the tool did.
  const TCanvasProperties record =
      CanvasRecord(base, "frame", "workspace", kWidth, kHeight, kViewLeft, kViewTop, kViewWidth, kViewHeight);
  const KobuCanvas canvas = CreateCanvasOrFail(record);
  ASSERT_EQ(Kobu_CanvasSetState(canvas, csShow), 0);
  KobuPlatform_ProcessMessages();
  EXPECT_TRUE(TakeMessageBoxes().empty());

  const WindowPixels window = ReadWindow(canvas);
  ASSERT_EQ(window.Width, kWidth);
  ASSERT_EQ(window.Height, kHeight);
  int wrong = 0;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool inView =
          x >= kViewLeft && x < kViewLeft + kViewWidth && y >= kViewTop && y < kViewTop + kViewHeight;
      const uint32_t expected = inView ? BackColour(x - kViewLeft, y - kViewTop) : FrameColour(x, y);
      // All wrong pixels are counted, but only the first five are printed.
      if (window.At(x, y) != expected && ++wrong <= 5)
        ADD_FAILURE() << "at " << x << "," << y << ": 0x" << std::hex << window.At(x, y) << " instead of 0x"
                      << expected;
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace kobu
