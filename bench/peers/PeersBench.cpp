// kobu-bench-peers: the engine on the peer scenes, and the memory limit of each scene.
//
//   kobu-bench-peers write <folder> [frames] [scene...] writes the scenes for the peers to replay
//   kobu-bench-peers run <folder> [frames] [scene...]   runs the engine and the limit on them
//
// frames (at least 20; default 200) is taken where the third argument is a number; no scene
// named means every scene.
//
// The engine is driven as a host drives it, through the exports and the headless backend:
// each frame applies the scene's changes (Kobu_ObjectChange, Kobu_WorkspaceSetOffset) and
// runs Kobu_Update. The limit is memcpy of the bytes of the window area the frame changes,
// read once and written once. Each result is the median over the frames run, in ms per
// frame; the engine's line also gives the allocations its steady frames made.
//
// Output lines: "engine <scene> <ms> <frames> <allocations> <steady frames>" and
// "limit <scene> <ms> <changed pixels per frame>".
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "../BenchCanvas.h"
#include "AllocationCount.h"
#include "PeerScenes.h"
#include "canvas/TVideoForm.h"
#include "engine/Boundary.h"
#include "fixture/ArchiveFixture.h"
#include "kobuvideo/headless.h"
#include "kobuvideo/kobuvideo.h"
#include "kobuvideo/platform.h"
#include "platform/Region.h"

namespace kobu::peers {
namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t m = values.size() / 2;
  return values.size() % 2 ? values[m] : (values[m - 1] + values[m]) / 2;
}

// Frames are run until the time budget is spent, but at least kMinFrames of them.
constexpr double kBudgetMs = 1500;
constexpr size_t kMinFrames = 10;
constexpr uint64_t kNotSteady = UINT64_MAX;  // a frame's allocations when it is not a steady one
constexpr size_t kWarmFrames = 10;  // not timed: the first frames grow the engine's buffers and lists

// Archive ids are looked up in capitals.
std::string ArchiveId(int32_t size, int32_t strip) {
  std::string id = StripName(size, strip);
  for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return id;
}

std::string WriteArchive() {
  TestArchive archive("peers");
  std::vector<uint32_t> frame(static_cast<size_t>(kViewWidth) * kViewHeight, 0x404040);
  archive.Add("TILE", kTile, kTile, TileColours());
  archive.Add("FRAME", kViewWidth, kViewHeight, frame);
  for (const int32_t size : {8, 32}) {
    for (int32_t k = 0; k < kStrips; ++k)
      archive.Add(ArchiveId(size, k), size * kFrames, size, StripColours(size, k));
  }
  return archive.Write();
}

KobuCanvas MakeCanvas(const std::string& archive, const Scene& scene) {
  return MakeBenchCanvas(archive, kViewWidth, kViewHeight, scene.WorkspaceWidth, scene.WorkspaceHeight);
}

std::vector<int32_t> CreateSprites(KobuCanvas canvas, const Scene& scene) {
  std::vector<std::string> ids;
  for (int32_t k = 0; k < kStrips; ++k) ids.push_back(ArchiveId(scene.SpriteSize, k));
  std::vector<int32_t> index;
  for (const SceneSprite& s : scene.Sprites) {
    TObjectInfo info{};
    info.Flags = ofObject, info.X = s.X, info.Y = s.Y, info.Width = scene.SpriteSize;
    info.Height = scene.SpriteSize, info.ImageId = ids[static_cast<size_t>(s.Strip)].c_str();
    info.Layer = s.Layer, info.Frame = s.Frame;
    index.push_back(Kobu_ObjectCreate(canvas, &info));
    if (index.back() < 1 || index.back() >= 0x7FFFFFF0) {
      std::fprintf(stderr, "object creation failed\n");
      std::exit(1);
    }
  }
  return index;
}

void ApplyChanges(KobuCanvas canvas, const std::vector<int32_t>& index,
                  const std::vector<SceneChange>& changes) {
  for (const SceneChange& c : changes) {
    switch (c.What) {
      case SceneChange::Move:
        Kobu_ObjectChange(
            canvas, index[static_cast<size_t>(c.Sprite)], ocMove,
            static_cast<intptr_t>((static_cast<uint32_t>(c.X) << 16) | static_cast<uint32_t>(c.Y)));
        break;
      case SceneChange::Animate:
        Kobu_ObjectChange(canvas, index[static_cast<size_t>(c.Sprite)], ocFrame, c.X);
        break;
      case SceneChange::Scroll:
        Kobu_WorkspaceSetOffset(canvas, c.X, c.Y);
        break;
    }
  }
}

// Pixels per frame the engine restored, drew, copied to the screen picture and to the window.
void PrintPixels(const std::string& name, const TVideoForm& form,
                 const TVideoForm::CompositionCounters& before, size_t frames,
                 unsigned long long spriteArea) {
  const auto& c = form.Counters;
  const auto per = [&](uint64_t now, uint64_t then) {
    return static_cast<unsigned long long>((now - then) / std::max<size_t>(1, frames));
  };
  std::printf("pixels %s restored %llu drawn %llu to-screen %llu to-window %llu\n", name.c_str(),
              per(c.Restored, before.Restored), per(c.SpritesDrawn, before.SpritesDrawn),
              per(c.ToScreen, before.ToScreen), per(c.ToWindow, before.ToWindow));
  // Objects are drawn only where something changed, so this counts whole sprites' worth.
  std::printf("pixels %s drawn in sprites' worth %llu\n", name.c_str(),
              per(c.SpritesDrawn, before.SpritesDrawn) / spriteArea);
}

void RunEngine(const std::string& archive, const Scene& scene) {
  const KobuCanvas canvas = MakeCanvas(archive, scene);
  const std::vector<int32_t> index = CreateSprites(canvas, scene);
  Kobu_Update();
  Kobu_Update();
  std::vector<double> times;
  uint64_t allocations = 0;
  size_t steady = 0;
  double spent = 0;
  TVideoForm::CompositionCounters counters{};
  std::vector<uint64_t> perFrame;
  std::vector<double> changeTimes, updateTimes;  // the changes' calls, Kobu_Update
  // KOBU_BENCH_ALL_FRAMES=1 runs every frame whatever the time (for counting instructions).
  const bool budget = std::getenv("KOBU_BENCH_ALL_FRAMES") == nullptr;
  for (size_t f = 0; f < scene.Frames.size(); ++f) {
    if (budget && f >= kWarmFrames + kMinFrames && spent > kBudgetMs) break;
    const FloatingText& text = FindCanvas(canvas)->Text;
    const int32_t linesBefore = text.TextCount, textObjectBefore = text.TextObject;
    const uint64_t before = AllocationsSoFar();
    TraceAllocations(f >= kWarmFrames + kMinFrames);
    const auto start = Clock::now();
    ApplyChanges(canvas, index, scene.Frames[f]);
    const auto changed = Clock::now();
    Kobu_Update();
    const auto end = Clock::now();
    const double ms = Milliseconds(end - start);
    TraceAllocations(false);
    if (f < kWarmFrames) {
      counters = FindCanvas(canvas)->Counters;
      continue;
    }
    // Every ten seconds of the clock the engine adds a frame-rate line to the floating text,
    // which makes and paints the text's picture: such a frame is not a steady one.
    const bool report = text.TextCount != linesBefore || text.TextObject != textObjectBefore;
    perFrame.push_back(report ? kNotSteady : AllocationsSoFar() - before);
    times.push_back(ms);
    changeTimes.push_back(Milliseconds(changed - start));
    updateTimes.push_back(Milliseconds(end - changed));
    spent += ms;
  }
  // Allocations are counted over the second half of the frames run: by then every list has
  // grown to the room the scene needs.
  for (size_t k = perFrame.size() / 2; k < perFrame.size(); ++k) {
    if (perFrame[k] == kNotSteady) continue;
    allocations += perFrame[k];
    ++steady;
  }
  PrintPixels(scene.Name, *FindCanvas(canvas), counters, times.size(),
              static_cast<unsigned long long>(scene.SpriteSize) * scene.SpriteSize);
  // KOBU_BENCH_SAVE=<folder> keeps the window's last picture, <folder>/<scene>.png: two builds
  // run with KOBU_BENCH_ALL_FRAMES=1 must leave the same pictures.
  if (const char* folder = std::getenv("KOBU_BENCH_SAVE"))
    KobuHeadless_SavePng(canvas, (std::string(folder) + "/" + scene.Name + ".png").c_str());
  Kobu_CanvasKill(canvas);
  std::printf("engine %s %.6f %zu %llu %zu\n", scene.Name.c_str(), Median(times), times.size(),
              static_cast<unsigned long long>(allocations), steady);
  std::printf("split %s the changes' calls %.4f ms, Kobu_Update %.4f ms (medians)\n", scene.Name.c_str(),
              Median(changeTimes), Median(updateTimes));
  // A host sees the slow frames as stutter: the frame at the 99th percentile and the slowest.
  if (!times.empty()) {
    std::sort(times.begin(), times.end());
    std::printf("tail %s frames at the 99th percentile %.4f ms, slowest %.4f ms\n", scene.Name.c_str(),
                times[(times.size() - 1) * 99 / 100], times.back());
  }
  std::fflush(stdout);
}

// The window pixels each frame changes: the old and new boxes of what moved or changed frame,
// the whole view when it scrolled, as far as the view shows them (in view coordinates).
std::vector<std::vector<Rect>> ChangedAreas(const Scene& scene) {
  std::vector<SceneSprite> sprites = scene.Sprites;
  int32_t offsetX = 0, offsetY = 0;
  std::vector<std::vector<Rect>> areas;
  const int32_t size = scene.SpriteSize;
  for (const auto& changes : scene.Frames) {
    Region changed;
    for (const SceneChange& c : changes) {
      if (c.What == SceneChange::Scroll) {
        offsetX = c.X, offsetY = c.Y;
        changed.Unite(Rect{c.X, c.Y, c.X + kViewWidth, c.Y + kViewHeight});
        continue;
      }
      SceneSprite& s = sprites[static_cast<size_t>(c.Sprite)];
      changed.Unite(Rect{s.X, s.Y, s.X + size, s.Y + size});
      if (c.What == SceneChange::Move) s.X = c.X, s.Y = c.Y;
      changed.Unite(Rect{s.X, s.Y, s.X + size, s.Y + size});
    }
    changed.Intersect(Rect{offsetX, offsetY, offsetX + kViewWidth, offsetY + kViewHeight});
    std::vector<Rect> rects;
    for (const Rect& r : changed.Rects()) rects.push_back(r.Offset(-offsetX, -offsetY));
    areas.push_back(std::move(rects));
  }
  return areas;
}

uint64_t AreaOf(const std::vector<Rect>& rects) {
  uint64_t area = 0;
  for (const Rect& r : rects) area += static_cast<uint64_t>(r.Width()) * r.Height();
  return area;
}

// How many sprites a frame must redraw at least: those whose boxes meet the window area it
// changes (old and new boxes of what changed), over the first 40 frames. Counted with a
// summed-area table of the area; -1 for a scroll, which changes the whole view.
double SpritesMeetingChanges(const Scene& scene) {
  std::vector<SceneSprite> sprites = scene.Sprites;
  const int32_t size = scene.SpriteSize, w = kViewWidth, h = kViewHeight;
  std::vector<uint32_t> sums(static_cast<size_t>(w + 1) * (h + 1));
  const auto at = [&](int32_t x, int32_t y) -> uint32_t& {
    return sums[static_cast<size_t>(y) * (w + 1) + x];
  };
  uint64_t total = 0;
  size_t frames = 0;
  for (size_t f = 0; f < scene.Frames.size() && f < 40; ++f, ++frames) {
    Region changed;
    for (const SceneChange& c : scene.Frames[f]) {
      if (c.What == SceneChange::Scroll) return -1;
      SceneSprite& s = sprites[static_cast<size_t>(c.Sprite)];
      changed.Unite(Rect{s.X, s.Y, s.X + size, s.Y + size});
      if (c.What == SceneChange::Move) s.X = c.X, s.Y = c.Y;
      changed.Unite(Rect{s.X, s.Y, s.X + size, s.Y + size});
    }
    changed.Intersect(Rect{0, 0, w, h});
    std::fill(sums.begin(), sums.end(), 0);
    for (const Rect& r : changed.Rects())
      for (int32_t y = r.Top; y < r.Bottom; ++y)
        for (int32_t x = r.Left; x < r.Right; ++x) at(x + 1, y + 1) = 1;
    for (int32_t y = 1; y <= h; ++y)
      for (int32_t x = 1; x <= w; ++x) at(x, y) += at(x - 1, y) + at(x, y - 1) - at(x - 1, y - 1);
    for (const SceneSprite& s : sprites) {
      const int32_t l = std::clamp(s.X, 0, w), t = std::clamp(s.Y, 0, h);
      const int32_t r = std::clamp(s.X + size, 0, w), b = std::clamp(s.Y + size, 0, h);
      if (l < r && t < b && at(r, b) + at(l, t) - at(l, b) - at(r, t) > 0) ++total;
    }
  }
  return frames ? static_cast<double>(total) / frames : 0;
}

// Bytes starting on a page. Two buffers that start at the same place in their pages copy at
// memcpy's full speed: a destination a few bytes past its source modulo the page makes memcpy
// up to thirty times slower on some processors, which says nothing about the memory.
struct PageBuffer {
  PageBuffer(size_t bytes, unsigned char fill)
      : Bytes(static_cast<unsigned char*>(std::aligned_alloc(kPage, (bytes + kPage - 1) / kPage * kPage))) {
    if (Bytes == nullptr) throw std::bad_alloc();
    std::memset(Bytes, fill, bytes);
  }
  ~PageBuffer() { std::free(Bytes); }
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  static constexpr size_t kPage = 4096;
  unsigned char* Bytes;
};

// The median over frames of one frame's copy, each timed kRepeats times in a row (small areas
// copy in nanoseconds).
template <class Copy>
double MedianCopyTime(size_t frames, Copy&& copy) {
  constexpr int kRepeats = 20;
  std::vector<double> times;
  for (size_t f = kWarmFrames; f < frames; ++f) {
    const auto start = Clock::now();
    for (int k = 0; k < kRepeats; ++k) copy(f);
    times.push_back(Milliseconds(Clock::now() - start) / kRepeats);
  }
  return Median(times);
}

// The limit copies the changed bytes as one block. For comparison it also prints what the
// same bytes take copied row by row where they lie in a window, the least any compositor that
// keeps a window picture must do.
void RunLimit(const Scene& scene) {
  const std::vector<std::vector<Rect>> areas = ChangedAreas(scene);
  const size_t viewBytes = static_cast<size_t>(kViewWidth) * kViewHeight * 4;
  const PageBuffer from(viewBytes, 0x5A), to(viewBytes, 0);
  const double block = MedianCopyTime(areas.size(), [&](size_t f) {
    std::memcpy(to.Bytes, from.Bytes, static_cast<size_t>(AreaOf(areas[f])) * 4);
    asm volatile("" : : "r"(to.Bytes) : "memory");
  });
  const double rows = MedianCopyTime(areas.size(), [&](size_t f) {
    for (const Rect& r : areas[f]) {
      const size_t bytes = static_cast<size_t>(r.Width()) * 4;
      for (int32_t y = r.Top; y < r.Bottom; ++y) {
        const size_t at = (static_cast<size_t>(y) * kViewWidth + static_cast<size_t>(r.Left)) * 4;
        std::memcpy(to.Bytes + at, from.Bytes + at, bytes);
      }
    }
    asm volatile("" : : "r"(to.Bytes) : "memory");
  });
  uint64_t total = 0;
  for (size_t f = kWarmFrames; f < areas.size(); ++f) total += AreaOf(areas[f]);
  const size_t frames = std::max<size_t>(1, areas.size() > kWarmFrames ? areas.size() - kWarmFrames : 0);
  std::printf("limit %s %.6f %llu\n", scene.Name.c_str(), block, static_cast<unsigned long long>(total / frames));
  std::printf("rows %s the limit's bytes copied row by row in a window's layout: %.4f ms\n", scene.Name.c_str(),
              rows);
  const double needed = SpritesMeetingChanges(scene);
  if (needed >= 0)
    std::printf("needed %s sprites meeting the changed area %.0f\n", scene.Name.c_str(), needed);
  std::fflush(stdout);
}

int Usage() {
  std::fprintf(stderr,
               "usage: kobu-bench-peers write <folder> [frames] [scene ...]\n"
               "       kobu-bench-peers run <folder> [frames] [scene ...]\n"
               "scenes: sparse dense animation scroll scale-<sprites>\n");
  return 2;
}

bool IsNumber(const std::string& text) {
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool IsScene(const std::string& name) {
  const std::vector<std::string> known = SceneNames();
  if (std::find(known.begin(), known.end(), name) != known.end()) return true;
  return name.rfind("scale-", 0) == 0 && IsNumber(name.substr(6)) && std::atoi(name.c_str() + 6) > 0;
}

}  // namespace
}  // namespace kobu::peers

int main(int argc, char** argv) {
  using namespace kobu::peers;
  if (argc < 3) return Usage();
  const std::string command = argv[1], folder = argv[2];
  if (command != "write" && command != "run") return Usage();
  // The frame count is optional, so a scene may follow the folder at once.
  const bool framesGiven = argc > 3 && IsNumber(argv[3]);
  const int32_t frames = framesGiven ? std::max(20, std::atoi(argv[3])) : 200;
  std::vector<std::string> names;
  for (int i = framesGiven ? 4 : 3; i < argc; ++i) {
    if (!IsScene(argv[i])) {
      std::fprintf(stderr, "kobu-bench-peers: unknown scene %s\n", argv[i]);
      return Usage();
    }
    names.push_back(argv[i]);
  }
  if (names.empty()) names = SceneNames();
  if (command == "write") {
    for (const std::string& name : names) WriteScene(MakeScene(name, frames), folder);
    return 0;
  }
  KobuPlatform_SelectBackend(KOBU_BACKEND_HEADLESS);
  Kobu_Initialize();
  const std::string archive = WriteArchive();
  for (const std::string& name : names) {
    const Scene scene = MakeScene(name, frames);
    RunEngine(archive, scene);
    RunLimit(scene);
  }
  return 0;
}
