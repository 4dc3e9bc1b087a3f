// Runs a program of the build as a separate process and drives its windows from outside, as a
// user would: finds them by process, reads their texts and presses their buttons.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "message_pump.h"

// One started program and everything it starts in turn (they share a job object), so that a
// test can wait until the cleanup program started by the uninstaller has finished too.
class ProgramRun {
 public:
  // Starts `exe` with `arguments` (appended to the quoted program path) in `directory`.
  bool start(const std::string& exe, const std::string& arguments = "", const std::string& directory = "");
  // Starts `exe` with the whole command line `line` (program path included).
  bool startWithLine(const std::string& exe, const std::string& line, const std::string& directory = "");
  ~ProgramRun();
  DWORD processId() const { return process_.dwProcessId; }
  // Waits for the program itself; true and its exit code when it ended before `timeoutMs`.
  bool waitForExit(DWORD timeoutMs, DWORD* exitCode);
  // Waits until no process of the job is left; false when some are still there at `timeoutMs`.
  bool waitForAll(DWORD timeoutMs);
  std::string commandLine() const { return commandLine_; }

 private:
  PROCESS_INFORMATION process_ = {};
  HANDLE job_ = nullptr;
  std::string commandLine_;
};

// The go-ahead of the cleanup program that an uninstaller started by this test starts in turn:
// while it lives, the programs this process starts find its event's name in
// QM_SWEEP_PAUSE_EVENT, and the cleanup program's every pause between two tries waits for
// `give` (at most a minute), which the test calls once it has seen the uninstaller end. So
// the tries cannot run out while the uninstaller is still on its way out, however slowly the
// machine goes. The destructor gives the go-ahead too and clears the variable.
class CleanupGoAhead {
 public:
  CleanupGoAhead();
  ~CleanupGoAhead();
  void give();

 private:
  HANDLE event_ = nullptr;
};

// A visible top-level window of process `pid` for which `match` holds, or null at the bound.
HWND waitForWindow(DWORD pid, const std::function<bool(HWND)>& match, DWORD timeoutMs = HangBoundMs);
// Waits until `done` holds for `window` (or the window is gone); false at the bound.
bool waitUntil(HWND window, const std::function<bool(HWND)>& done, DWORD timeoutMs = HangBoundMs);
// The text of a window of any process (WM_GETTEXT; "" when its thread does not answer before
// the hang bound).
std::string textOf(HWND window);
std::string itemTextOf(HWND dialog, int id);
// Presses button `id` of `dialog` (BM_CLICK posted to the button).
bool pressButton(HWND dialog, int id);
