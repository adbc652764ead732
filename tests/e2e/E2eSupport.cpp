// The SDL engine under test, the pump, input through the X server and headless references.
#include "e2e/E2eSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e/Scenes.h"
#include "fixture/ArchiveFixture.h"
#include "kobuvideo/headless.h"
#include "kobuvideo/platform.h"

extern char** environ;

// SDL keeps a session-bus connection for the process's life, and libdbus frees its last
// buffers only in dbus_shutdown, which a library must not call for its host: not our leak.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

namespace kobu {

namespace {

constexpr int kPumpRounds = 1000;  // of 10 ms: the events of a busy sanitizer build come late
// HeadlessPicture sets both of these variables for the child process it starts, and
// HeadlessReference.Render reads them there; an ordinary run lacks them, so that test skips
// itself.
constexpr char kSceneVariable[] = "KOBU_E2E_SCENE";
constexpr char kOutVariable[] = "KOBU_E2E_OUT";

void PumpOnce(bool frames) {
  KobuPlatform_ProcessMessages();
  if (frames) Kobu_Update();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// A test that waits for events which never come would wait forever in a modal message box
// or a lost event; the whole program gives up after this long instead of hanging the suite.
class HangGuard : public ::testing::Environment {
 public:
  // The thread is detached because a joinable std::thread ends the program when destroyed, and
  // joining it would hold every run for ten minutes. _Exit leaves at once with code 3, running no
  // destructors while the main thread may still be blocked.
  void SetUp() override {
    std::thread([] {
      std::this_thread::sleep_for(std::chrono::minutes(10));
      std::fprintf(stderr, "e2e: the tests hang (a message box waiting for a click?); giving up\n");
      std::_Exit(3);
    }).detach();
  }
};
// Registered during static initialization, before the tests run; googletest takes ownership of the
// object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const hangGuard = ::testing::AddGlobalTestEnvironment(new HangGuard);

// Unset, empty or starting with '0' means no; a value such as "1" means yes.
bool DisplayRequired() {
  const char* required = std::getenv("KOBU_E2E_REQUIRE_DISPLAY");
  return required != nullptr && *required != '\0' && *required != '0';
}

// The layout is width, height, then the colours, all in the machine's own byte order, which
// suffices because ReadPicture in the same program reads it back. A 320 by 200 picture takes 8 +
// 256000 bytes.
void WritePicture(const std::string& path, const Picture& picture) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&picture.Width), sizeof picture.Width);
  out.write(reinterpret_cast<const char*>(&picture.Height), sizeof picture.Height);
  out.write(reinterpret_cast<const char*>(picture.Colours.data()),
            static_cast<std::streamsize>(picture.Colours.size() * sizeof(uint32_t)));
}

Picture ReadPicture(const std::string& path) {
  Picture picture;
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(&picture.Width), sizeof picture.Width);
  in.read(reinterpret_cast<char*>(&picture.Height), sizeof picture.Height);
  // Checked before the resize, so a missing or cut-off header cannot set the size of the
  // allocation; the caller gets an empty picture instead.
  if (!in || picture.Width <= 0 || picture.Height <= 0 || picture.Width > 4096 || picture.Height > 4096)
    return {};
  picture.Colours.resize(static_cast<size_t>(picture.Width) * static_cast<size_t>(picture.Height));
  in.read(reinterpret_cast<char*>(picture.Colours.data()),
          static_cast<std::streamsize>(picture.Colours.size() * sizeof(uint32_t)));
  if (!in) return {};
  return picture;
}

}  // namespace

// Starts the program again and blocks until it ends. A skipped test also exits with 0, so true
// does not prove that the test did its work.
bool RunThisProgram(const std::string& test, const std::vector<std::string>& settings,
                    const std::vector<std::string>& removed) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry(*variable);
    const std::string name = entry.substr(0, entry.find('='));
    if (std::find(removed.begin(), removed.end(), name) == removed.end()) variables.push_back(entry);
  }
  variables.insert(variables.end(), settings.begin(), settings.end());
  // envp points into the strings of variables, so that vector must stay unchanged from here until
  // the spawn; the null pointer ends the list.
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  // On Linux this link names the running executable, so the child is the same build whatever the
  // working directory.
  std::string program = "/proc/self/exe";
  std::string filter = "--gtest_filter=" + test;
  char* argv[] = {program.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Keeps the child's test report out of this run's output; its stderr still comes through.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

// The keys a scene's steps send: D, R and V with Ctrl and Alt held.
void PostStep(KobuCanvas canvas, char step) {
  KobuHeadless_PostKeyUp(canvas, step, KOBU_CTRL | KOBU_ALT);
  if (step == 'R') {
    KobuPlatform_ProcessMessages();  // the full frame the key runs, and no frame after it
  } else {
    RunFrames(3);
  }
}

}  // namespace

// FAIL and GTEST_SKIP only return from this function, so a derived SetUp must check for both
// before going on, as screen_ is then null. Clearing the log keeps one test's calls out of the
// next.
void SdlTest::SetUp() {
  screen_ = XDisplay::Open();
  if (!screen_) {
    if (DisplayRequired()) FAIL() << "no X server answers on DISPLAY";
    GTEST_SKIP() << "no X server answers on DISPLAY (scripts/with-xvfb.sh starts one)";
  }
  ASSERT_EQ(KobuPlatform_SelectBackend(KOBU_BACKEND_SDL), 0);
  ASSERT_EQ(Kobu_Initialize(), 0);
  Log() = HostLog{};
  // The pointer rests far from every window, so that nothing hovers unasked.
  ASSERT_TRUE(Xdo("mousemove 1270 1010"));
}

Picture SdlTest::Reference(const std::string& scene) {
  Picture picture = HeadlessPicture(scene);
  for (uint32_t& colour : picture.Colours) colour = screen_->AsShown(colour);
  return picture;
}

// googletest calls this even when SetUp skipped or failed, so it must not rely on screen_.
void SdlTest::TearDown() {
  Kobu_Initialize();
}

// done is asked before each round, so a condition that already holds pumps nothing, and once more
// after the last round to catch what that one brought. Giving up takes at least 1000 × 10 ms, ten
// seconds.
bool PumpUntil(const std::function<bool()>& done, bool frames) {
  for (int round = 0; round < kPumpRounds; ++round) {
    if (done()) return true;
    PumpOnce(frames);
  }
  return done();
}

void PumpAWhile() {
  for (int round = 0; round < 20; ++round) PumpOnce(true);
}

bool Xdo(const std::string& arguments) {
  // The string goes through the shell, and the call returns only when xdotool has exited; the
  // engine sees the input once the pump runs afterwards.
  const std::string command = "xdotool " + arguments;
  return std::system(command.c_str()) == 0;
}

Picture HeadlessPicture(const std::string& scene) {
  const std::string out = TempDir() + "/reference-" + scene + ".raw";
  // The path is the same for each request of a scene, so an older picture is removed first and
  // cannot pass for a fresh one.
  std::remove(out.c_str());
  if (!RunThisProgram("HeadlessReference.Render",
                      {std::string(kSceneVariable) + "=" + scene, std::string(kOutVariable) + "=" + out})) {
    ADD_FAILURE() << "the headless reference of scene " << scene << " could not be rendered";
    return {};
  }
  return ReadPicture(out);
}

::testing::AssertionResult SamePicture(const Picture& expected, const std::vector<uint32_t>& actual,
                                       const std::function<bool(int32_t x, int32_t y)>& inside) {
  if (expected.Colours.size() != actual.size())
    return ::testing::AssertionFailure() << actual.size() << " pixels, not " << expected.Colours.size();
  std::ostringstream differences;
  size_t count = 0;
  for (size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] == expected.Colours[i]) continue;
    // With a width of 320, index 645 is x = 5, y = 2.
    const auto x = static_cast<int32_t>(i % static_cast<size_t>(expected.Width));
    const auto y = static_cast<int32_t>(i / static_cast<size_t>(expected.Width));
    if (inside && !inside(x, y)) continue;
    // Every difference is counted, but only the first five are described.
    if (++count <= 5)
      differences << " (" << x << ", " << y << ") is " << std::hex << actual[i] << ", not "
                  << expected.Colours[i] << std::dec << ";";
  }
  if (count == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << count << " pixels differ:" << differences.str();
}

// Run in a process of its own by HeadlessPicture: the scene on the headless backend.
TEST(HeadlessReference, Render) {
  const char* scene = std::getenv(kSceneVariable);
  const char* out = std::getenv(kOutVariable);
  if (scene == nullptr || out == nullptr) GTEST_SKIP() << "run by the end-to-end tests for their references";
  ASSERT_EQ(KobuPlatform_SelectBackend(KOBU_BACKEND_HEADLESS), 0);
  ASSERT_EQ(Kobu_Initialize(), 0);
  const std::string steps(scene);
  // For "plain;D;R" this builds "plain"; without a semicolon find gives npos and substr takes the
  // whole string.
  const KobuCanvas canvas = BuildScene(steps.substr(0, steps.find(';')));
  ASSERT_NE(canvas, 0u);
  RunFrames(5);
  // Each step is the one character after a semicolon: in "plain;D;R" the semicolons at 5 and 7
  // lead to D at 6 and R at 8.
  for (size_t semicolon = steps.find(';'); semicolon != std::string::npos;
       semicolon = steps.find(';', semicolon + 1))
    PostStep(canvas, steps.at(semicolon + 1));
  KobuWindowState window{};
  ASSERT_EQ(KobuHeadless_GetWindow(canvas, &window), 0);
  Picture picture;
  picture.Width = window.Width;
  picture.Height = window.Height;
  picture.Colours.resize(static_cast<size_t>(picture.Width) * static_cast<size_t>(picture.Height));
  ASSERT_EQ(KobuHeadless_ReadPixels(canvas, picture.Colours.data(), picture.Width, picture.Height), 0);
  // Written last, so a failed assertion above leaves no file behind, and the parent sees the
  // failing exit code.
  WritePicture(out, picture);
}

}  // namespace kobu
