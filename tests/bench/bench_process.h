// Timing another program from a benchmark: started without a shell, its output thrown away, the
// wall time from its start to its end (POSIX, the native benchmarks).
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "timing.h"

extern "C" char** environ;

// Runs argv with its output to /dev/null; the wall time, or -1 when it cannot start. `*exitStatus`
// (when given) is its exit status, -1 when it did not end normally.
inline double timeProgram(const std::vector<std::string>& args, int* exitStatus = nullptr) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const double started = secondsNow();
  pid_t pid;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (exitStatus) *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return secondsNow() - started;
}
