// quillmark-cli as a child process of the native tests: started with its output thrown away, and
// run in steps of its own processor time, stopped between them, for the kill tests.
#pragma once
#ifndef _WIN32
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "test_paths.h"
#include "wait_until.h"

inline std::string cliProgram() { return buildDir() + "/src/cli/quillmark-cli"; }

// Starts quillmark-cli with the arguments, its output thrown away; the process id.
inline pid_t startCli(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    std::string program = cliProgram();
    argv.push_back(&program[0]);
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// The processor time a running process has had so far, all its threads together, in
// nanoseconds: its process clock, which the kernel brings up to date when it is read (the
// scheduler's count in schedstat lags a running process by up to a tick); 0 when it cannot be read.
inline long long processorTimeOf(pid_t pid) {
  clockid_t clock;
  timespec t;
  if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &t) == 0)
    return (long long)t.tv_sec * 1000000000 + t.tv_nsec;
  long long total = 0;
  std::error_code error;
  for (const std::filesystem::directory_entry& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    long long ns = 0;
    std::FILE* f = std::fopen((task.path() / "schedstat").c_str(), "r");
    if (!f) continue;
    if (std::fscanf(f, "%lld", &ns) == 1) total += ns;
    std::fclose(f);
  }
  return total;
}

// A child process run in steps of `stepNs` of its own processor time, stopped between them
// (SIGSTOP), so that where it is at a step does not depend on how busy the machine is.
// `killAt(step)` is asked at every stop; when it says so the child is killed in that very state.
// Returns the steps it went through; `*ended` tells whether it exited (status in *status) first.
inline int runInSteps(pid_t pid, long long stepNs, const std::function<bool(int)>& killAt, bool* ended, int* status) {
  const HangDeadline hang(2 * TestHangBound);
  for (int step = 0;; ++step) {
    kill(pid, SIGSTOP);
    waitpid(pid, status, WUNTRACED);
    if (!WIFSTOPPED(*status)) {
      *ended = true;
      return step;
    }
    if (killAt(step) || hang.passed()) {
      kill(pid, SIGKILL);
      waitpid(pid, status, 0);
      *ended = false;
      return step;
    }
    const long long from = processorTimeOf(pid);
    kill(pid, SIGCONT);
    while (processorTimeOf(pid) - from < stepNs && !hang.passed()) {
      if (waitpid(pid, status, WNOHANG) == pid) {
        *ended = true;
        return step + 1;
      }
      sched_yield();
    }
  }
}

#endif
