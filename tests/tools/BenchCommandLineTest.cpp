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

namespace kobu {
namespace {

struct ProgramRun {
  int Exit = -1;
  std::string Out;
  std::string Err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ProgramRun RunProgram(const char* program, const std::vector<std::string>& args) {
  const std::string out = TempDir() + "/bench.out", err = TempDir() + "/bench.err";
  const pid_t child = ::fork();
  if (child == 0) {
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program, argv.data());
    ::_exit(127);
  }
  ProgramRun run;
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) run.Exit = WEXITSTATUS(status);
  run.Out = Slurp(out);
  run.Err = Slurp(err);
  return run;
}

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
