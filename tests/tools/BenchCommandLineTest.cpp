// The benchmark programs run as a person runs them by hand: a command line they cannot follow
// is refused with their usage, before any scene is built or any table printed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixture/ArchiveFixture.h"
#include "tools/ProgramRun.h"

namespace kobu {
namespace {

TEST(BenchCommandLine, WhatTheProgramsCannotFollowIsRefusedWithTheirUsage) {
  const std::string folder = TempDir() + "/bench-scenes";
  ::mkdir(folder.c_str(), 0755);
  struct Case {
    const char* Program;
    std::vector<std::string> Args;
    const char* Named;  // what the complaint names
  };
  const std::vector<Case> cases = {
      {KOBU_BENCH_TOOL, {"-s", "moves"}, "moves"},
      {KOBU_BENCH_TOOL, {"-s"}, "-s"},
      {KOBU_BENCH_TOOL, {"-f", "many", "100"}, "many"},
      {KOBU_BENCH_TOOL, {"--help"}, "--help"},
      {KOBU_BENCH_TOOL, {"-s", "move", "1k"}, "1k"},
      {KOBU_BENCH_PEERS_TOOL, {"write", folder, "200", "spares"}, "spares"},
      {KOBU_BENCH_PEERS_TOOL, {"run", folder, "sparse", "scale-"}, "scale-"},
      {KOBU_BENCH_PEERS_TOOL, {"run", folder, "scale-lots"}, "scale-lots"},
      {KOBU_BENCH_PEERS_TOOL, {"play", folder}, "usage"},
  };
  for (const Case& c : cases) {
    std::string line = c.Program;
    for (const std::string& arg : c.Args) line += " " + arg;
    SCOPED_TRACE(line);
    const ProgramRun run = RunProgram(c.Program, c.Args);
    EXPECT_EQ(run.Exit, 2);
    EXPECT_EQ(run.Out, "");  // no table of another case than was asked for
    EXPECT_NE(run.Err.find("usage"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find(c.Named), std::string::npos) << run.Err;
  }
  // The usage names the scenes either command takes.
  const ProgramRun usage = RunProgram(KOBU_BENCH_PEERS_TOOL, {});
  EXPECT_NE(usage.Err.find("write <folder> [frames] [scene ...]"), std::string::npos) << usage.Err;
}

// The frame count is optional: a scene named right after the folder is the scene written, at
// the default 200 frames, and nothing else is.
TEST(BenchCommandLine, ASceneMayFollowTheFolderAtOnce) {
  const std::string folder = TempDir() + "/bench-one-scene";
  ::mkdir(folder.c_str(), 0755);
  const ProgramRun run = RunProgram(KOBU_BENCH_PEERS_TOOL, {"write", folder, "scale-100"});
  ASSERT_EQ(run.Exit, 0) << run.Err;
  const std::string scene = Slurp(folder + "/scale-100.txt");
  EXPECT_EQ(scene.rfind("scene scale-100\n", 0), 0u) << scene.substr(0, 40);
  EXPECT_NE(scene.find("\nframes 200\n"), std::string::npos);
  struct stat info;
  EXPECT_NE(::stat((folder + "/sparse.txt").c_str(), &info), 0) << "only the scene named is written";
}

}  // namespace
}  // namespace kobu
