// What a frame that redraws controls costs the host's process: the strips a host animates are
// drawn through one scratch picture, and a steady frame takes no memory however many sizes of
// control it draws. Allocations are counted by replacing the global operator new of this test
// program, through which the engine's own allocations of pixels and tables go.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "controls/ControlScene.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<uint64_t> allocations{0};

void* Allocate(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
// The forms that answer null rather than throw go the same way, so that whatever this program
// takes is given back to the allocator it came from.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace kobu {
namespace {

using ControlFrameCostTest = ControlScene;

// A strip the host animates: where it stands, the picture it shows and its frames' colours.
struct AnimatedStrip {
  int32_t X, Y, Width, Height;
  const char* ImageId;
  std::vector<uint32_t> Colours;  // frame k shows Colours[k]
};

struct StripScene {
  const char* Name;
  std::vector<AnimatedStrip> Strips;
};

std::vector<StripScene> StripScenes() {
  const AnimatedStrip wide{10, 10, 30, 8, "STRIP", {Rgb(250, 0, 0), Rgb(0, 250, 0), Rgb(0, 0, 250)}};
  const AnimatedStrip narrow{10, 30, 10, 8, "BUTTON6", ButtonColours()};
  const AnimatedStrip narrowToo{30, 30,        10,
                                8,  "BUTTON3", {ButtonColours()[0], ButtonColours()[1], ButtonColours()[2]}};
  const AnimatedStrip tall{10, 50, 20, 10, "HOTPIC", {Rgb(10, 20, 30)}};
  return {
      {"one strip", {wide}},
      {"two strips of one size", {narrow, narrowToo}},
      {"two strips of two sizes", {wide, narrow}},
      {"three strips of three sizes", {wide, narrow, tall}},
  };
}

TEST_F(ControlFrameCostTest, FramesThatRedrawStripsOfAnySizeTakeNoMemory) {
  const std::vector<StripScene> scenes = StripScenes();
  for (const StripScene& scene : scenes) {
    SCOPED_TRACE(scene.Name);
    if (&scene != &scenes.front()) {  // each scene on a canvas of its own
      TearDown();
      SetUp();
    }
    for (const AnimatedStrip& strip : scene.Strips) {
      const TControlInfo info = StripInfo(strip.X, strip.Y, strip.Width, strip.Height, strip.ImageId);
      ASSERT_GT(Kobu_ControlCreate(canvas_, &info), 0);
    }
    Frame();
    for (int32_t f = 1; f <= 12; ++f) {
      SCOPED_TRACE(f);
      for (size_t i = 0; i < scene.Strips.size(); ++i)
        ASSERT_EQ(Kobu_ControlSetState(canvas_, static_cast<int32_t>(i) + 1, csFrame,
                                       static_cast<intptr_t>((f + i) % scene.Strips[i].Colours.size())),
                  0);
      KobuPlatform_ProcessMessages();
      allocations = 0;
      counting = true;
      const int32_t result = Kobu_Update();
      counting = false;
      ASSERT_EQ(result, 0);
      // The first frames may size what every later one reuses.
      if (f > 2) {
        EXPECT_EQ(allocations.load(), 0u);
      }
      for (size_t i = 0; i < scene.Strips.size(); ++i) {
        const AnimatedStrip& s = scene.Strips[i];
        EXPECT_TRUE(
            ShowsStripFrame(s.X, s.Y, s.X + s.Width, s.Y + s.Height, s.Colours[(f + i) % s.Colours.size()]));
      }
    }
  }
}

}  // namespace
}  // namespace kobu
