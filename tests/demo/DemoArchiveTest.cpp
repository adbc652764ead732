// kobu-demo makes its own image archive: on the first run it writes both files in the engine's
// format, later runs keep them, and a damaged pair is written again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DemoArchive.h"

namespace kobu {
namespace {

TEST(DemoArchive, FirstRunWritesASoundArchiveWithTheDemosPictures) {
  const std::string dir = FreshDir("first-run");
  const ProcessResult run = RunDemo({"--archive-only", "--data", dir});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_NE(run.Output.find("demo.bmpbk"), std::string::npos)
      << "the first run says where it wrote the archive";

  std::string problem;
  const ReadArchive archive = ReadDemoArchive(dir + "/demo", problem);
  ASSERT_EQ(problem, "");
  // The frame picture covers the window; the background is a tile; the figures, the button
  // and the toggle are strips of several frames.
  const Pixels frame = archive.Picture("FRAME");
  EXPECT_EQ(frame.Width, kDemoWindowWidth);
  EXPECT_EQ(frame.Height, kDemoWindowHeight);
  for (const char* id : {"GRASS", "TREE", "BEETLE", "BIRD", "WALKER_RED", "WALKER_BLUE", "WALKER_GOLD",
                         "BUTTON_ADD", "TOGGLE_PAUSE", "ICON_EYE", "FLOWER", "STONE"}) {
    EXPECT_EQ(archive.Entries.count(id), 1u) << id;
  }
}

TEST(DemoArchive, SpriteFramesKeepTheirTransparentColourInTheBottomLeftPixel) {
  const std::string dir = FreshDir("key-colour");
  ASSERT_EQ(RunDemo({"--archive-only", "--data", dir}).ExitCode, 0);
  std::string problem;
  const ReadArchive archive = ReadDemoArchive(dir + "/demo", problem);
  ASSERT_EQ(problem, "");
  // Each frame's bottom-left pixel is its transparent colour: the same in every frame of a
  // strip, and present around the figure, so that the figure shows with a clean edge.
  struct Strip {
    const char* Id;
    int32_t FrameWidth;
  };
  for (const Strip& strip : {Strip{"WALKER_RED", 24}, Strip{"BEETLE", 16}, Strip{"BIRD", 24},
                             Strip{"TREE", 48}, Strip{"BUTTON_ADD", 96}, Strip{"TOGGLE_PAUSE", 48}}) {
    const Pixels picture = archive.Picture(strip.Id);
    ASSERT_EQ(picture.Width % strip.FrameWidth, 0) << strip.Id;
    ASSERT_GE(picture.Width / strip.FrameWidth, 2) << strip.Id << " is a strip of several frames";
    const uint32_t key = picture.At(0, picture.Height - 1);
    for (int32_t x = 0; x < picture.Width; x += strip.FrameWidth) {
      EXPECT_EQ(picture.At(x, picture.Height - 1), key) << strip.Id << " frame at " << x;
      EXPECT_EQ(picture.At(x, 0), key) << strip.Id << " frame at " << x << " has no transparent corner";
    }
  }
}

TEST(DemoArchive, LaterRunsKeepTheArchiveAndADamagedOneIsWrittenAgain) {
  const std::string dir = FreshDir("later-runs");
  ASSERT_EQ(RunDemo({"--archive-only", "--data", dir}).ExitCode, 0);
  const std::vector<uint8_t> pictures = ReadBytes(dir + "/demo.bmpbk");
  const std::vector<uint8_t> directory = ReadBytes(dir + "/demo.datbk");

  const ProcessResult again = RunDemo({"--archive-only", "--data", dir});
  ASSERT_EQ(again.ExitCode, 0);
  EXPECT_EQ(again.Output.find("wrote"), std::string::npos) << "an intact archive is left alone";

  std::filesystem::resize_file(dir + "/demo.datbk", 48);
  const ProcessResult mended = RunDemo({"--archive-only", "--data", dir});
  ASSERT_EQ(mended.ExitCode, 0);
  EXPECT_NE(mended.Output.find("wrote"), std::string::npos);
  EXPECT_EQ(ReadBytes(dir + "/demo.datbk"), directory);
  EXPECT_EQ(ReadBytes(dir + "/demo.bmpbk"), pictures);
}

TEST(DemoArchive, AFolderThatCannotBeWrittenFailsWithAMessage) {
  const std::string dir = FreshDir("blocked");
  std::ofstream(dir + "/file") << "not a folder";
  const ProcessResult run = RunDemo({"--archive-only", "--data", dir + "/file/sub"});
  EXPECT_NE(run.ExitCode, 0);
  EXPECT_NE(RunDemo({"--frames", "0"}).ExitCode, 0) << "a bad argument is refused";
}

}  // namespace
}  // namespace kobu
