// The two ways the demo runs: in a real window until Escape, or headless, where a scripted
// player presses, scrolls and clicks on a frozen clock and screenshots are saved.
#pragma once

#include <string>

#include "Scene.h"

namespace kobu {

struct RunOptions {
  int Frames = 300;
  bool FramesGiven = false;
  std::string OutDir = "out/demo";
};

// The clock the scripted run starts from: tick 1000 at 12:00:05, so the frame-rate line shows
// five seconds in.
constexpr uint32_t kScriptStartTick = 1000;
constexpr int32_t kScriptStartSecond = 12 * 3600 + 5;
constexpr uint32_t kScriptTickStep = 40;  // 25 frames a second

// Plays the script for options.Frames frames and saves the screenshots, printing each path.
// Throws DemoError when the engine refuses a call, shows a message box, or the scene does not
// react as the script expects.
void RunScripted(Scene& scene, const RunOptions& options);

// Runs in real time until Escape (or options.Frames frames when they were given).
void RunInteractive(Scene& scene, const RunOptions& options);

}  // namespace kobu
