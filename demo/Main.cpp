// kobu-demo: a small game that shows what the engine does. It writes its own image archive,
// opens a window where a display answers and runs until Escape; without a display, or with
// --headless, it plays a scripted session and saves screenshots.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "Archive.h"
#include "Artwork.h"
#include "DemoError.h"
#include "Scene.h"
#include "Script.h"
#include "kobuvideo/headless.h"
#include "kobuvideo/platform.h"

namespace kobu {

namespace {

struct Options {
  RunOptions Run;
  bool Headless = false;
  bool ArchiveOnly = false;
  std::string DataDir;  // where the archive lives; the output folder unless given
};

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: kobu-demo [--headless] [--frames N] [--out DIR] [--data DIR] [--archive-only]\n"
               "  --headless      render without a window and play a scripted session\n"
               "  --frames N      frames to play (headless default 300; in a window: stop after N)\n"
               "  --out DIR       where headless screenshots go (default out/demo)\n"
               "  --data DIR      where the demo's image archive is written (default: the --out folder)\n"
               "  --archive-only  write the archive and stop\n");
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--headless") {
      options.Headless = true;
    } else if (arg == "--archive-only") {
      options.ArchiveOnly = true;
    } else if (arg == "--frames" && hasValue) {
      char* end = nullptr;
      const long frames = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || frames < 1 || frames > 1000000)
        throw DemoError("--frames wants a number from 1 to 1000000");
      options.Run.Frames = static_cast<int>(frames);
      options.Run.FramesGiven = true;
    } else if (arg == "--out" && hasValue) {
      options.Run.OutDir = argv[++i];
    } else if (arg == "--data" && hasValue) {
      options.DataDir = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout);
      std::exit(0);
    } else {
      PrintUsage(stderr);
      throw DemoError("unknown or incomplete argument: " + arg);
    }
  }
  if (options.DataDir.empty()) options.DataDir = options.Run.OutDir;
  return options;
}

std::string PrepareArchive(const std::string& dataDir) {
  std::filesystem::create_directories(dataDir);
  const std::string base = (std::filesystem::path(dataDir) / "demo").string();
  if (WriteArchive(BuildArchive(DrawArtwork()), base))
    std::printf("kobu-demo: wrote the image archive %s.bmpbk and %s.datbk\n", base.c_str(), base.c_str());
  return base;
}

// Chooses the backend and freezes the clock for a scripted run. The clock is frozen before
// the first canvas, so that everything the scene times runs on the script's clock; whether the
// run is scripted is known only once the canvas has started a backend.
bool FreezeClock(bool headless) {
  Check(KobuPlatform_SelectBackend(headless ? KOBU_BACKEND_HEADLESS : KOBU_BACKEND_AUTO),
        "KobuPlatform_SelectBackend");
  const bool frozen = KobuHeadless_SetClock(kScriptStartTick, kScriptStartSecond) == 0;
  if (headless && !frozen) throw DemoError("the headless clock cannot be frozen");
  return frozen;
}

// After the canvas: true for the headless backend; a real window gets the real clock back.
bool IsHeadless(bool frozen) {
  const int32_t backend = KobuPlatform_Backend();
  if (backend == KOBU_BACKEND_HEADLESS) {
    if (!frozen) throw DemoError("the headless clock cannot be frozen");
    return true;
  }
  if (backend != KOBU_BACKEND_SDL) throw DemoError("no backend started: " + DescribeResult(backend));
  if (frozen) Check(KobuHeadless_SetClock(0, -1), "KobuHeadless_SetClock(real clock)");
  return false;
}

int Run(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  const std::string archive = PrepareArchive(options.DataDir);
  if (options.ArchiveOnly) return 0;
  Check(Kobu_Initialize(), "Kobu_Initialize");
  const bool frozen = FreezeClock(options.Headless);
  Scene scene(archive);
  const bool headless = IsHeadless(frozen);
  if (headless && !options.Headless) std::printf("kobu-demo: no display answers; rendering headless\n");
  if (!headless) std::printf("kobu-demo: playing in a window; Escape quits\n");
  if (headless) {
    RunScripted(scene, options.Run);
  } else {
    RunInteractive(scene, options.Run);
  }
  return 0;
}

}  // namespace

}  // namespace kobu

#if defined(__SANITIZE_ADDRESS__)
// In sanitizer builds: SDL keeps a session-bus connection for the process's life, and libdbus
// frees its last buffers only in dbus_shutdown, which no one calls for a host; not a leak of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}
#endif

int main(int argc, char** argv) {
  try {
    return kobu::Run(argc, argv);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "kobu-demo: %s\n", failure.what());
    return 1;
  }
}
