// kobu-bench-counts: what the frames around the scene objects cost — controls, labels, menus,
// hints, floating text, the hover pass, presses, properties calls and idle frames — counted in
// allocations per frame (every malloc of the program) at two scene sizes, so that a cost that
// grows with the scene, or an allocation in a steady frame, shows in the table.
//
//   kobu-bench-counts [-f frames] [-c case] [N ...]   (default: 40 frames, every case; N = 100 10000)
//
// Under valgrind --tool=callgrind --toggle-collect='kobu::bench::Measured*' the instructions
// of each case's measured stretch can be read per case.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../peers/AllocationCount.h"
#include "fixture/ArchiveFixture.h"
#include "kobuvideo/headless.h"
#include "kobuvideo/kobuvideo.h"
#include "kobuvideo/platform.h"

namespace kobu::bench {
namespace {

// The view covers x 100 to 699 and y 20 to 419 of the window. The cases place their controls at y
// 500 and below, clear of it.
constexpr int32_t kWidth = 800, kHeight = 600, kViewLeft = 100, kViewTop = 20;
constexpr int32_t kViewWidth = 600, kViewHeight = 400;

std::vector<uint32_t> Strip(int32_t w, int32_t frames, int32_t h) {
  std::vector<uint32_t> colours(static_cast<size_t>(w) * frames * h);
  // The first column of each frame and the bottom row get the key colour. The rest is 0x203040
  // plus the frame's number, so a change of frame really changes pixels: frame 2 is 0x203042.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w * frames; ++x)
      colours[static_cast<size_t>(y) * w * frames + x] =
          (x % w == 0 || y == h - 1) ? 0xFF00FFu : 0x203040u + x / w;
  return colours;
}

std::string WriteArchive() {
  TestArchive archive("counts");
  archive.AddSolid("FRAME", kWidth, kHeight, 0x808080);
  archive.AddSolid("TILE", 64, 64, 0x406020);
  // The width is the frame width times the number of frames. The cases depend on these ids and
  // sizes.
  archive.Add("SPRITE", 16 * 4, 16, Strip(16, 4, 16));
  archive.Add("STRIPA", 40 * 4, 30, Strip(40, 4, 30));
  archive.Add("STRIPB", 24 * 4, 50, Strip(24, 4, 50));
  archive.Add("BUTTON", 48 * 6, 24, Strip(48, 6, 24));
  return archive.Write();
}

KobuCanvas MakeCanvas(const std::string& base, int32_t objects) {
  TCanvasProperties record{};
  record.Flags = cpArchive | cpSize | cpViewOrigin | cpViewSize | cpFramePicture | cpBackgroundPicture |
                 cpWorkspaceSize | cpTile | cpTextBox | cpRebuild;
  record.ArchivePath = base.c_str();
  record.Width = kWidth, record.Height = kHeight;
  record.ViewLeft = kViewLeft, record.ViewTop = kViewTop;
  record.ViewWidth = kViewWidth, record.ViewHeight = kViewHeight;
  record.FrameImageId = "FRAME", record.BackgroundImageId = "TILE";
  // The workspace grows with the objects, at one density.
  int32_t side = 1024;
  while (static_cast<int64_t>(side) * side < int64_t{objects} * 2048) side *= 2;
  // The side doubles until there are at least 2048 pixels for each object: 100 objects need 204800
  // and stay at 1024, 10000 need 20480000 and get 8192, as 4096 * 4096 is only 16777216.
  record.WorkspaceWidth = side, record.WorkspaceHeight = side;
  record.TextBox = {10, 10, 300, 20, 0, 0xFFFFFF, 0};
  const KobuCanvas canvas = Kobu_CanvasCreate(&record);
  Kobu_CanvasSwitch(canvas);
  Kobu_CanvasSetState(canvas, csShow);
  // A fixed start value puts the objects in the same places for each case and run, so differences
  // between rows do not come from the layout.
  uint32_t seed = 1;
  for (int32_t i = 0; i < objects; ++i) {
    seed = seed * 1103515245u + 12345u;
    TObjectInfo info{};
    info.Flags = ofObject;
    // The remainder is below side - 16, so the 16-pixel object fits into the workspace.
    info.X = static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(side - 16));
    seed = seed * 1103515245u + 12345u;
    info.Y = static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(side - 16));
    info.Width = 16, info.Height = 16, info.ImageId = "SPRITE", info.Layer = i % 4;
    info.Clickable = 1;
    Kobu_ObjectCreate(canvas, &info);
  }
  return canvas;
}

// Running sums, set to zero by main before each measured step and read after it. Pump and Frame
// only add to them.
uint64_t pumpAllocations = 0, updateAllocations = 0;

// The message pump, counted apart from the frame: it is the host's message loop.
void Pump() {
  const uint64_t before = kobu::peers::AllocationsSoFar();
  KobuPlatform_ProcessMessages();
  pumpAllocations += kobu::peers::AllocationsSoFar() - before;
}

// Input posted by a step is pumped before Kobu_Update runs. The allocations of both pumps go to
// pumpAllocations, so updateAllocations holds the update alone.
void Frame() {
  Pump();
  const uint64_t before = kobu::peers::AllocationsSoFar();
  Kobu_Update();
  updateAllocations += kobu::peers::AllocationsSoFar() - before;
  Pump();
}

// Setup runs once on a canvas that has already had two frames. Step has to call Frame itself, or
// nothing would be updated in that frame.
struct Case {
  const char* Name;
  std::function<void(KobuCanvas)> Setup;
  std::function<void(KobuCanvas, int32_t)> Step;  // frame f: the host's calls, then a frame
};

// The callbacks do nothing, so they add no allocations of their own to the counts.
void IgnoreArea(KobuCanvas, int32_t, int32_t, const int32_t*, int32_t) {}
void OnPointer(KobuCanvas, int32_t, int32_t, int32_t, int32_t, void*) {}
int32_t OnMenu(KobuCanvas, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  return 0;
}

TControlInfo StripInfo(const char* id, int32_t x, int32_t y, int32_t w, int32_t h) {
  TControlInfo c{};
  c.Kind = ckFrameStrip, c.X = x, c.Y = y, c.Width = w, c.Height = h, c.ImageId = id;
  return c;
}

// The position in this list is the number that -c takes, so inserting or reordering cases changes
// what a given number selects.
std::vector<Case> Cases() {
  // Static because the lambdas run after this function has returned and use the arrays without
  // capturing them.
  static const char* texts[] = {"first line", "second line", "third line"};
  static TPopupItem items[4] = {{1, "Open", 0, 1, 0, 0},
                                {2, "Close the door", 0, 1, 0, 0},
                                {3, "Look", 0, 1, 1, 0},
                                {4, "Leave", 0, 1, 0, 0}};
  return {
      {"idle frame", [](KobuCanvas) {}, [](KobuCanvas, int32_t) { Frame(); }},
      {"idle, pointer resting in the window", [](KobuCanvas c) { KobuHeadless_PostMouseMove(c, 5, 5, 0); },
       [](KobuCanvas, int32_t) { Frame(); }},
      {"two strips of two sizes, new frames",
       [](KobuCanvas c) {
         TControlInfo a = StripInfo("STRIPA", 10, 500, 40, 30), b = StripInfo("STRIPB", 60, 500, 24, 50);
         Kobu_ControlCreate(c, &a);
         Kobu_ControlCreate(c, &b);
       },
       [](KobuCanvas c, int32_t f) {
         // 1 and 2 are the two strips created in Setup. The second runs one frame ahead of the
         // first, and both get a different frame on each step.
         Kobu_ControlSetState(c, 1, csFrame, f % 4);
         Kobu_ControlSetState(c, 2, csFrame, (f + 1) % 4);
         Frame();
       }},
      {"one strip, new frames",
       [](KobuCanvas c) {
         TControlInfo a = StripInfo("STRIPA", 10, 500, 40, 30);
         Kobu_ControlCreate(c, &a);
       },
       [](KobuCanvas c, int32_t f) {
         Kobu_ControlSetState(c, 1, csFrame, f % 4);
         Frame();
       }},
      {"a button hovered and left",
       [](KobuCanvas c) {
         TControlInfo b{};
         b.Kind = ckAnimButton, b.X = 10, b.Y = 540, b.Width = 48, b.Height = 24, b.ImageId = "BUTTON";
         b.u1.HoverFrames = 3;
         Kobu_ControlCreate(c, &b);
       },
       [](KobuCanvas c, int32_t f) {
         // A cycle of eight frames: at 0 the pointer goes to (20, 550), inside the button's box of
         // 10 to 57 by 540 to 563, and at 4 it leaves for (400, 590).
         if (f % 8 == 0) KobuHeadless_PostMouseMove(c, 20, 550, 0);
         if (f % 8 == 4) KobuHeadless_PostMouseMove(c, 400, 590, 0);
         Frame();
       }},
      {"pointer moves over 64 hot areas",
       [](KobuCanvas c) {
         for (int32_t i = 0; i < 64; ++i) {
           TControlInfo h{};
           // A grid of 16 by 4 cells of 10 pixels, covering x 0 to 159 and y 520 to 559. Cell 37
           // lies at x = 50, y = 540.
           h.Kind = ckHotArea, h.X = (i % 16) * 10, h.Y = 520 + (i / 16) * 10, h.Width = 10, h.Height = 10;
           h.u1.Handler = IgnoreArea;
           Kobu_ControlCreate(c, &h);
         }
       },
       [](KobuCanvas c, int32_t f) {
         // The remainders keep the pointer on the grid: f = 30 gives 210 % 160 = 50 and 520 + 90 %
         // 40 = 530, which is cell 21 counted from 0.
         KobuHeadless_PostMouseMove(c, (f * 7) % 160, 520 + (f * 3) % 40, 0);
         Frame();
       }},
      {"a menu, pointer over its items",
       [](KobuCanvas c) {
         TPopupInfo info{50, 50, items, 4, OnMenu, 0};
         Kobu_PopupCreate(c, &info);
       },
       [](KobuCanvas c, int32_t f) {
         // Visits y 76, 89, 102 and 115 in turn at x 170, so the pointer changes place on each
         // step.
         KobuHeadless_PostMouseMove(c, kViewLeft + 70, kViewTop + 56 + (f % 4) * 13, 0);
         Frame();
       }},
      {"floating text shown, idle frames",
       [](KobuCanvas c) {
         Kobu_DisplayFloatingText(c, texts[0], 255);
         Frame();
       },
       [](KobuCanvas, int32_t) { Frame(); }},
      {"a hint shown, idle frames",
       [](KobuCanvas c) {
         Kobu_ObjectChange(c, 1, ocHint, reinterpret_cast<intptr_t>("a hint"));
         Frame();
       },
       [](KobuCanvas, int32_t) { Frame(); }},
      {"a marker toggled", [](KobuCanvas) {},
       [](KobuCanvas c, int32_t) {
         Kobu_ObjectChange(c, 1, ocMarker, -1);
         Frame();
       }},
      {"a press in the view",
       [](KobuCanvas c) {
         TCanvasProperties r{};
         r.Flags = cpCallbacks, r.OnPointer = OnPointer;
         Kobu_CanvasSetProperties(c, &r);
         Frame();
       },
       [](KobuCanvas c, int32_t f) {
         // Press and release come in the same frame at the same point, which shifts by one pixel a
         // frame: (110, 30) at f = 0, (149, 69) at f = 39.
         KobuHeadless_PostMouseDown(c, 0, 0, kViewLeft + 10 + f, kViewTop + 10 + f);
         KobuHeadless_PostMouseUp(c, 0, 0, kViewLeft + 10 + f, kViewTop + 10 + f);
         Frame();
       }},
      {"a properties call with window colour", [](KobuCanvas) {},
       [](KobuCanvas c, int32_t f) {
         TCanvasProperties r{};
         // The colour is the frame number, so each call brings a value different from the last.
         r.Flags = cpWindowColour, r.WindowColour = static_cast<uint32_t>(f);
         Kobu_CanvasSetProperties(c, &r);
         Frame();
       }},
      {"a label's text replaced",
       [](KobuCanvas c) {
         TControlInfo l{};
         l.Kind = ckTextLabel, l.X = 300, l.Y = 540, l.u1.Text = "score 0";
         Kobu_ControlCreate(c, &l);
       },
       [](KobuCanvas c, int32_t f) {
         // Three texts in rotation, so the label gets a different one on each step.
         Kobu_ControlSetState(c, 1, csText, reinterpret_cast<intptr_t>(texts[f % 3]));
         Frame();
       }},
  };
}

}  // namespace

// Kept out of line and named, so that callgrind can collect just these.
__attribute__((noinline)) void MeasuredStep(const std::function<void(KobuCanvas, int32_t)>& step,
                                            KobuCanvas c, int32_t f) {
  // The function object is taken by reference, since a copy could allocate and would be counted.
  step(c, f);
}

}  // namespace kobu::bench

int main(int argc, char** argv) {
  using namespace kobu::bench;
  int32_t frames = 40;
  int32_t only = -1;  // -c k: only case k (from 0)
  std::vector<int32_t> sizes;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-f" && i + 1 < argc) {
      frames = std::atoi(argv[++i]);
    } else if (arg == "-c" && i + 1 < argc) {
      only = std::atoi(argv[++i]);
    } else {
      sizes.push_back(std::atoi(argv[i]));
    }
  }
  if (sizes.empty()) sizes = {100, 10000};
  KobuPlatform_SelectBackend(KOBU_BACKEND_HEADLESS);
  KobuHeadless_SetClock(1000, 0);
  const std::string base = WriteArchive();
  std::printf("%-40s", "allocations a frame: Kobu_Update, calls");
  for (int32_t n : sizes) std::printf(" N=%-9d", n);
  std::printf("\n");
  const std::vector<Case> cases = Cases();
  for (int32_t k = 0; k < static_cast<int32_t>(cases.size()); ++k) {
    if (only >= 0 && k != only) continue;
    const Case& c = cases[static_cast<size_t>(k)];
    std::printf("%-40s", c.Name);
    for (int32_t n : sizes) {
      // Each case and size gets its own canvas, killed at the end of the loop body, so controls of
      // one case do not weigh on the next.
      Kobu_Initialize();
      const KobuCanvas canvas = MakeCanvas(base, n);
      KobuHeadless_SetForeground(canvas);
      // Two frames before Setup and one after it keep the first drawing out of the measurement.
      Frame();
      Frame();
      c.Setup(canvas);
      Frame();
      uint64_t allocations = 0, inUpdate = 0;
      for (int32_t f = 0; f < frames; ++f) {
        const uint64_t before = kobu::peers::AllocationsSoFar();
        pumpAllocations = updateAllocations = 0;
        // Only the last frame is traced, one from the steady state, and the trace ends before
        // anything is printed.
        kobu::peers::TraceAllocations(f == frames - 1);
        MeasuredStep(c.Step, canvas, f);
        kobu::peers::TraceAllocations(false);
        // The first half only warms up: with 40 frames, 20 to 39 are counted.
        if (f >= frames / 2) {
          // What remains is the step's own calls: 12 in all, less 4 in the pump and 5 in the
          // update, leaves 3.
          allocations += kobu::peers::AllocationsSoFar() - before - pumpAllocations - updateAllocations;
          inUpdate += updateAllocations;
        }
      }
      // Matches the test above for odd counts too: 41 frames count 20 to 40, and 41 - 20 = 21.
      const double counted = frames - frames / 2;
      std::printf(" %5.2f %5.2f", static_cast<double>(inUpdate) / counted,
                  static_cast<double>(allocations) / counted);
      Kobu_CanvasKill(canvas);
    }
    std::printf("\n");
  }
  return 0;
}
