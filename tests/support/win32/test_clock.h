// The progress clock of the operations, set by a test for its own lifetime: time passes only
// when the test says, or by one progress step at every read, never with the machine's speed.
#pragma once
#include <windows.h>

#include "batch/win32/batch_runner.h"

class ProgressClockScope {
 public:
  enum Mode {
    Held,          // stands still until advance()
    StepEachRead,  // moves on by StepMs at every read: every spaced step is due
  };
  enum : DWORD { StepMs = 1000 };
  explicit ProgressClockScope(Mode mode = Held) {
    now() = 0x40000000;
    stepEachRead() = mode == StepEachRead;
    SetProgressClock(read);
  }
  ~ProgressClockScope() { SetProgressClock(nullptr); }
  ProgressClockScope(const ProgressClockScope&) = delete;
  ProgressClockScope& operator=(const ProgressClockScope&) = delete;
  void advance(DWORD ms) { now() += ms; }

 private:
  static DWORD& now() {
    static DWORD value = 0;
    return value;
  }
  static bool& stepEachRead() {
    static bool value = false;
    return value;
  }
  static DWORD read() {
    if (stepEachRead()) now() += StepMs;
    return now();
  }
};
