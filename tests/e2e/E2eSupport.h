// What the end-to-end tests share: the engine on the SDL backend on the X server the test
// command started, the message pump run until something has happened, real input sent
// through the X server (xdotool, which sends it with XTest), and the headless backend's
// picture of the same scene, rendered in a fresh process of this program.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e/XDisplay.h"

namespace kobu {

struct Picture {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint32_t> Colours;  // red in the low byte, row by row
};

// The SDL backend on the display, or a skip (a failure when KOBU_E2E_REQUIRE_DISPLAY is set,
// as the test command sets it) when none answers.
class SdlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  XDisplay& Screen() { return *screen_; }
  // HeadlessPicture(scene) in the colours this screen shows it in.
  Picture Reference(const std::string& scene);

 private:
  std::unique_ptr<XDisplay> screen_;
};

// Runs the message pump, and frames of the current canvas unless frames is false, until
// done() holds; false when it still does not after a generous number of rounds (the events
// never came).
bool PumpUntil(const std::function<bool()>& done, bool frames = true);
// A few rounds of the pump, for what the events already sent may still bring.
void PumpAWhile();

// xdotool with these arguments; true when it ran and succeeded.
bool Xdo(const std::string& arguments);

// The scene's window as the headless backend renders it. scene: a name of Scenes.h, then
// optionally steps ";D", ";R", ";V": that key released with Ctrl and Alt held, and three
// frames after it (none after R, whose full frame the picture shows).
Picture HeadlessPicture(const std::string& scene);

// This test program again, running only the test named, with variables ("NAME=value") added
// to its environment and the named ones removed; true when it succeeded.
bool RunThisProgram(const std::string& test, const std::vector<std::string>& settings,
                    const std::vector<std::string>& removed = {});

// Where the two pictures differ (only where inside says so, when given): the first few
// pixels, or success.
::testing::AssertionResult SamePicture(const Picture& expected, const std::vector<uint32_t>& actual,
                                       const std::function<bool(int32_t x, int32_t y)>& inside = {});

}  // namespace kobu
