// The soak: the demo's meadow for 100,000 frames on the headless backend, with objects,
// controls, popups, hints, markers and floating text of the host's own created and killed
// all the time beside the demo's figures. The process's resident memory at the end must lie
// within 5 % of what it was after the first 1,000 frames.
//
// It takes minutes, so it is not part of the test runs; run it by hand:
//   build/tests/test_soak --gtest_also_run_disabled_tests
// (KOBU_SOAK_FRAMES in the environment sets another number of frames.) Memory is measured in
// the normal build: under AddressSanitizer freed blocks wait in its quarantine, so there the
// figures only hold with ASAN_OPTIONS=quarantine_size_mb=0:thread_local_quarantine_size_kb=0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Archive.h"
#include "Artwork.h"
#include "Layout.h"
#include "Scene.h"
#include "fixture/ArchiveFixture.h"
#include "fixture/CanvasFixture.h"

namespace kobu {
namespace {

constexpr int kSettleFrames = 1000;
constexpr size_t kMostObjects = 60, kMostControls = 24;

// Resident memory of this process, in bytes.
long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

int HotAreaCalls = 0;
void KOBU_CALL CountHotArea(KobuCanvas, int32_t, int32_t, const int32_t*, int32_t) {
  ++HotAreaCalls;
}
int32_t KOBU_CALL ClosePopupOnChoice(KobuCanvas, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                     int32_t) {
  return 1;
}

// The host's own things on the demo's canvas, made and killed at random.
class Churn {
 public:
  Churn(KobuCanvas canvas, std::vector<std::string> pictures)
      : canvas_(canvas), pictures_(std::move(pictures)) {}

  void Tick(int frame) {
    CreateAndKillObjects();
    if (frame % 3 == 0) CreateAndKillControls();
    if (frame % 17 == 0) CreateOrKillPopup();
    if (frame % 29 == 0) HintOrMark();
    if (frame % 97 == 0) Kobu_DisplayFloatingText(canvas_, "the meadow goes on", 18);
    if (frame % 5 == 0) {
      KobuHeadless_PostMouseMove(canvas_, static_cast<int32_t>(Next() % layout::kWindowWidth),
                                 static_cast<int32_t>(Next() % layout::kWindowHeight), 0);
    }
  }

  void KillAll() {
    for (int32_t object : objects_) Kobu_ObjectKill(canvas_, object);
    for (int32_t control : controls_) Kobu_ControlKill(canvas_, control);
    if (popup_ != 0) Kobu_PopupKill(canvas_, popup_);
    objects_.clear();
    controls_.clear();
    popup_ = 0;
  }

  size_t Failures() const { return failures_; }
  void PrintTally() const {
    std::printf("made: %zu objects, %zu controls, %zu popups; killed: %zu objects, %zu controls\n", made_[0],
                made_[1], made_[2], killed_[0], killed_[1]);
  }

 private:
  uint32_t Next() {
    random_ = random_ * 1664525u + 1013904223u;
    return random_ >> 8;
  }

  // Counts results that are failures where none was expected.
  int32_t Expect(int32_t result) {
    if (result >= static_cast<int32_t>(errNoObject)) ++failures_;
    return result;
  }

  void CreateAndKillObjects() {
    const int count = static_cast<int>(Next() % 3);
    for (int i = 0; i < count && objects_.size() < kMostObjects; ++i) {
      TObjectInfo info{};
      info.Flags = ofObject;
      info.X = static_cast<int32_t>(Next() % 1500);
      info.Y = static_cast<int32_t>(Next() % 900);
      const bool own = Next() % 4 == 0;
      info.Width = own ? 20 : 16;
      info.Height = own ? 14 : 12;
      info.ImageId = own ? "__PRIVATE" : pictures_[Next() % pictures_.size()].c_str();
      info.Layer = static_cast<int32_t>(Next() % 10);
      info.Frame = static_cast<int32_t>(Next() % 4);
      info.Clickable = 1;
      objects_.push_back(Expect(Kobu_ObjectCreate(canvas_, &info)));
      ++made_[0];
    }
    for (size_t i = 0; i < objects_.size(); ++i) {
      const uint32_t roll = Next() % 16;
      if (roll == 0) {
        Expect(Kobu_ObjectKill(canvas_, objects_[i]));
        ++killed_[0];
        objects_[i] = objects_.back();
        objects_.pop_back();
      } else if (roll < 4) {
        const int32_t x = static_cast<int32_t>(Next() % 1500), y = static_cast<int32_t>(Next() % 900);
        Expect(Kobu_ObjectChange(canvas_, objects_[i], ocMove, (intptr_t{x} << 16) + y));
      } else if (roll < 6) {
        Expect(Kobu_ObjectChange(canvas_, objects_[i], ocFrame, static_cast<int32_t>(Next() % 4)));
      }
    }
  }

  void CreateAndKillControls() {
    if (controls_.size() < kMostControls) {
      TControlInfo info{};
      info.Kind = Next() % 2 == 0 ? ckHotArea : ckTextLabel;
      info.X = static_cast<int32_t>(Next() % 560);
      info.Y = static_cast<int32_t>(Next() % 440);
      info.Width = 40;
      info.Height = 16;
      if (info.Kind == ckHotArea)
        info.u1.Handler = CountHotArea;
      else
        info.u1.Text = "soak";
      controls_.push_back(Expect(Kobu_ControlCreate(canvas_, &info)));
      ++made_[1];
    }
    if (!controls_.empty() && Next() % 2 == 0) {
      const size_t i = Next() % controls_.size();
      Expect(Kobu_ControlKill(canvas_, controls_[i]));
      ++killed_[1];
      controls_[i] = controls_.back();
      controls_.pop_back();
    }
  }

  // At most one popup of the host's own, so that the demo's menu and hints always find a row.
  void CreateOrKillPopup() {
    if (popup_ != 0) {
      Kobu_PopupKill(canvas_, popup_);  // it may have closed itself already
      popup_ = 0;
      return;
    }
    static const TPopupItem kItems[] = {
        {1, "Look", 0, 1, 0, 0}, {0, "", 1, 1, 0, 0}, {2, "Leave", 0, 1, 1, 0}};
    TPopupInfo info{static_cast<int32_t>(Next() % 400),
                    static_cast<int32_t>(Next() % 200),
                    kItems,
                    3,
                    ClosePopupOnChoice,
                    0};
    popup_ = Expect(Kobu_PopupCreate(canvas_, &info));
    ++made_[2];
  }

  void HintOrMark() {
    if (objects_.empty()) return;
    const int32_t object = objects_[Next() % objects_.size()];
    if (Next() % 2 == 0 && popup_ == 0)
      Kobu_ObjectChange(canvas_, object, ocHint, reinterpret_cast<intptr_t>("a soaked figure"));
    else
      Kobu_ObjectChange(canvas_, object, ocMarker, static_cast<int32_t>(Next() % 3) - 1);
  }

  KobuCanvas canvas_;
  std::vector<std::string> pictures_;
  std::vector<int32_t> objects_, controls_;
  int32_t popup_ = 0;
  uint32_t random_ = 12345u;
  size_t failures_ = 0;
  size_t made_[3] = {0, 0, 0}, killed_[2] = {0, 0};
};

int SoakFrames() {
  const char* frames = std::getenv("KOBU_SOAK_FRAMES");
  return frames != nullptr ? std::max(std::atoi(frames), kSettleFrames + 1) : 100000;
}

// The demo's small pictures, for the host's own objects.
std::vector<std::string> SmallPictures(const ArchiveFiles& files) {
  std::vector<std::string> ids;
  for (const AtlasEntry& entry : files.Entries)
    if (entry.Right - entry.Left <= 200 && entry.Bottom - entry.Top <= 64) ids.push_back(entry.Id);
  return ids;
}

TEST(Soak, DISABLED_TheMeadowRunsInConstantMemory) {
  StartHeadlessEngine();
  const std::string base = TempDir() + "/soak";
  const ArchiveFiles files = BuildArchive(DrawArtwork());
  WriteArchive(files, base);
  const std::vector<std::string> pictures = SmallPictures(files);
  ASSERT_FALSE(pictures.empty());

  const int frames = SoakFrames();
  long settled = 0, end = 0;
  size_t failures = 0;
  {
    Scene scene(base);
    Churn churn(scene.Canvas(), pictures);
    uint32_t tick = 1000;
    for (int frame = 1; frame <= frames; ++frame) {
      tick += 40;
      KobuHeadless_SetClock(tick, static_cast<int32_t>((tick / 1000) % 86400));
      churn.Tick(frame);
      scene.Pump();
      scene.Step();
      scene.Render();
      TakeMessageBoxes();
      if (frame == kSettleFrames) settled = ResidentBytes();
      if (frame % 10000 == 0)
        std::printf("frame %d: resident %ld KiB, hot-area calls %d\n", frame, ResidentBytes() / 1024,
                    HotAreaCalls);
    }
    end = ResidentBytes();
    churn.PrintTally();
    churn.KillAll();
    failures = churn.Failures();
  }
  std::printf("resident once the scene is gone: %ld KiB\n", ResidentBytes() / 1024);
  std::printf("resident after %d frames: %ld KiB; after %d frames: %ld KiB (%+.2f %%)\n", kSettleFrames,
              settled / 1024, frames, end / 1024, 100.0 * (end - settled) / settled);
  EXPECT_EQ(failures, 0u) << "calls that should have worked failed";
  EXPECT_LE(end, settled + settled / 20) << "memory grew by more than 5 % after the first frames";
}

}  // namespace
}  // namespace kobu
