// A program of the project run as a person runs it from a shell: its exit code and what it
// wrote to standard output and standard error.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixture/ArchiveFixture.h"

namespace kobu {

struct ProgramRun {
  int Exit = -1;
  std::string Out;
  std::string Err;
};

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Unprivileged: run as a user that file permissions bind (root gives itself up for "nobody").
inline ProgramRun RunProgram(const char* program, const std::vector<std::string>& args,
                             bool unprivileged = false) {
  const std::string out = TempDir() + "/program.out", err = TempDir() + "/program.err";
  const pid_t child = ::fork();
  if (child == 0) {
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    if (unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(126);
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

}  // namespace kobu
