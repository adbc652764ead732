// kobu-demo in a real window: where a display answers it plays there instead of running the
// script, and stops after the frames it is given. Without a display the test is skipped (it
// fails instead when KOBU_E2E_REQUIRE_DISPLAY asks for one, as under scripts/with-xvfb.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "DemoProcess.h"

namespace kobu {
namespace {

bool DisplayRequired() {
  const char* required = std::getenv("KOBU_E2E_REQUIRE_DISPLAY");
  return required != nullptr && *required != '\0' && *required != '0';
}

TEST(DemoWindow, WithADisplayTheDemoPlaysInAWindowAndWritesNoScreenshots) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    if (DisplayRequired()) FAIL() << "no DISPLAY is set";
    GTEST_SKIP() << "no DISPLAY is set (scripts/with-xvfb.sh starts a server)";
  }
  const std::string dir = FreshDir("window-run");
  const ProcessResult run = RunDemo({"--frames", "40", "--out", dir});
  if (run.Output.find("rendering headless") != std::string::npos) {
    if (DisplayRequired()) FAIL() << "the display does not answer: " << run.Output;
    GTEST_SKIP() << "the display does not answer";
  }
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_NE(run.Output.find("playing in a window"), std::string::npos) << run.Output;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    EXPECT_NE(entry.path().extension(), ".png") << "a windowed run takes no screenshots: " << entry.path();
}

}  // namespace
}  // namespace kobu
