// kobu-demo's headless run: it plays its scripted session, exits 0 and leaves screenshots of
// its window whose frame and view are those of the scene it builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "DemoArchive.h"

namespace kobu {
namespace {

// The demo's view: the octagon with corners cut by 24 pixels inside this rectangle.
constexpr int32_t kViewLeft = 16, kViewTop = 44, kViewWidth = 608, kViewHeight = 360, kViewCut = 24;
// The right end of the control bar, where no control or label lies.
constexpr int32_t kBarLeft = 470, kBarTop = 412, kBarRight = 628, kBarBottom = 474;

std::vector<std::string> PngLines(const std::string& output) {
  std::vector<std::string> paths;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 4 && line.compare(line.size() - 4, 4, ".png") == 0) paths.push_back(line);
  return paths;
}

// Pixels of the frame picture that the window shows unchanged: the view's cut corners and the
// empty end of the control bar. Returns how many differ.
int FramePixelsChanged(const Pixels& shot, const Pixels& frame) {
  int changed = 0;
  for (int32_t dy = 0; dy < kViewCut - 4; ++dy) {
    for (int32_t dx = 0; dx + dy < kViewCut - 4; ++dx) {
      const int32_t corners[4][2] = {{kViewLeft + dx, kViewTop + dy},
                                     {kViewLeft + kViewWidth - 1 - dx, kViewTop + dy},
                                     {kViewLeft + dx, kViewTop + kViewHeight - 1 - dy},
                                     {kViewLeft + kViewWidth - 1 - dx, kViewTop + kViewHeight - 1 - dy}};
      for (const auto& c : corners) changed += shot.At(c[0], c[1]) != frame.At(c[0], c[1]);
    }
  }
  for (int32_t y = kBarTop; y < kBarBottom; ++y)
    for (int32_t x = kBarLeft; x < kBarRight; ++x) changed += shot.At(x, y) != frame.At(x, y);
  return changed;
}

int FramePixelsChecked() {
  return (kViewCut - 4) * (kViewCut - 3) / 2 * 4 + (kBarRight - kBarLeft) * (kBarBottom - kBarTop);
}

// The share of the view's middle that still shows the frame picture's own pixels there.
double ViewShowingFrame(const Pixels& shot, const Pixels& frame) {
  int same = 0, all = 0;
  for (int32_t y = kViewTop + kViewCut; y < kViewTop + kViewHeight - kViewCut; y += 2) {
    for (int32_t x = kViewLeft + kViewCut; x < kViewLeft + kViewWidth - kViewCut; x += 2) {
      same += shot.At(x, y) == frame.At(x, y);
      ++all;
    }
  }
  return static_cast<double>(same) / all;
}

TEST(DemoRun, HeadlessRunExitsCleanlyAndSavesScreenshotsOfItsWindow) {
  const std::string dir = FreshDir("headless-run");
  const ProcessResult run = RunDemo({"--headless", "--frames", "120", "--out", dir});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  const std::vector<std::string> paths = PngLines(run.Output);
  ASSERT_GE(paths.size(), 2u) << run.Output;

  std::string problem;
  const ReadArchive archive = ReadDemoArchive(dir + "/demo", problem);  // its archive lands beside them
  ASSERT_EQ(problem, "");
  const Pixels frame = archive.Picture("FRAME");

  std::vector<Pixels> shots;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(dir));
    const Pixels shot = DecodePng(ReadBytes(path), problem);
    ASSERT_EQ(problem, "");
    ASSERT_EQ(shot.Width, kDemoWindowWidth);
    ASSERT_EQ(shot.Height, kDemoWindowHeight);
    if (path.find("redrawn-areas") != std::string::npos) {
      // Ctrl+Alt+D: the window is blanked before each transfer, and on the still scene the
      // frame repainted only the hot-area label, so the frame picture shows nowhere else.
      EXPECT_EQ(FramePixelsChanged(shot, frame), FramePixelsChecked());
      continue;
    }
    EXPECT_EQ(FramePixelsChanged(shot, frame), 0) << "the frame picture lies around the octagonal view";
    EXPECT_LT(ViewShowingFrame(shot, frame), 0.01) << "the view shows the workspace, not the frame";
    shots.push_back(shot);
  }
  ASSERT_GE(shots.size(), 2u);
  EXPECT_NE(shots.front().Colours, shots.back().Colours)
      << "the figures move between the first and last shot";
}

TEST(DemoRun, ScreenshotsGoWhereTheyAreAskedToAndEachRunIsTheSame) {
  const std::string first = FreshDir("repeat-a"), second = FreshDir("repeat-b");
  const ProcessResult a = RunDemo({"--headless", "--frames", "40", "--out", first});
  const ProcessResult b = RunDemo({"--headless", "--frames", "40", "--out", second});
  ASSERT_EQ(a.ExitCode, 0) << a.Output;
  ASSERT_EQ(b.ExitCode, 0) << b.Output;
  const std::vector<std::string> shotsA = PngLines(a.Output), shotsB = PngLines(b.Output);
  ASSERT_EQ(shotsA.size(), shotsB.size());
  ASSERT_FALSE(shotsA.empty());
  std::string problem;
  for (size_t i = 0; i < shotsA.size(); ++i) {
    EXPECT_EQ(std::filesystem::path(shotsA[i]).filename(), std::filesystem::path(shotsB[i]).filename());
    const Pixels pa = DecodePng(ReadBytes(shotsA[i]), problem);
    const Pixels pb = DecodePng(ReadBytes(shotsB[i]), problem);
    EXPECT_EQ(pa.Colours, pb.Colours) << "a scripted run on a frozen clock repeats exactly: " << shotsA[i];
  }
}

TEST(DemoRun, ALaterRunLeavesOnlyItsOwnScreenshots) {
  const std::string dir = FreshDir("later-run");
  ASSERT_EQ(RunDemo({"--headless", "--frames", "120", "--out", dir}).ExitCode, 0);
  const ProcessResult shorter = RunDemo({"--headless", "--frames", "20", "--out", dir});
  ASSERT_EQ(shorter.ExitCode, 0) << shorter.Output;
  std::vector<std::string> printed = PngLines(shorter.Output), present;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".png") present.push_back(entry.path().string());
  std::sort(printed.begin(), printed.end());
  std::sort(present.begin(), present.end());
  EXPECT_EQ(present, printed);
}

}  // namespace
}  // namespace kobu
