// A host may leave windows alive until the process ends; their owners then go after the
// platform's own state. Run in a fresh process, so that nothing of the platform exists yet
// when the late owner is made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/Platform.h"

namespace kobu {
namespace {

// Made before the platform's state, so destroyed after it at exit.
struct LateOwner {
  std::unique_ptr<Window> Held;
  ~LateOwner() {
    // What an owner going at exit may still do: hide its window (running its Hide handler,
    // which gives the display its mode back) and let it go.
    Held->SetVisible(false);
    Held.reset();
  }
};

void OutliveThePlatform() {
  static LateOwner owner;
  owner.Held = CreatePlatformWindow();
  owner.Held->SetSize(4, 4);
  owner.Held->Handlers.Hide = [] {
    RestoreDisplayMode();
    ShowMessageBox("hidden at exit");
  };
  owner.Held->SetVisible(true);
  ChangeDisplayMode(4, 4);
  std::exit(0);
}

TEST(ShutdownDeathTest, WindowOutlivingThePlatformAtExitGoesQuietly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(OutliveThePlatform(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kobu
