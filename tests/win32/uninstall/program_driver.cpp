// The driver of the program tests: a job object holds the started program and its children;
// windows of the program are found with EnumWindows and their process id. The waits poll for
// their condition; their bounds are hang bounds.
#include "program_driver.h"

#include <vector>

// Runs a program inside a job object, waits for it or for its whole process tree, and operates its
// windows through messages. The start method builds a quoted command line for startWithLine, which
// fills the handles used by the waits and the destructor. The process id then leads waitForWindow
// to a window, which waitUntil, textOf and pressButton work on. A CleanupGoAhead has to exist
// before the program starts, since a child receives its copy of the environment at creation.
bool ProgramRun::start(const std::string& exe, const std::string& arguments, const std::string& directory) {
  return startWithLine(exe, "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments), directory);
}

bool ProgramRun::startWithLine(const std::string& exe, const std::string& lineText, const std::string& directory) {
  job_ = CreateJobObjectA(nullptr, nullptr);
  commandLine_ = lineText;
  std::vector<char> line(commandLine_.begin(), commandLine_.end());
  line.push_back(0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  // Suspended until it has joined the job: a child started before that would lie outside the job,
  // and waitForAll would not count it.
  if (!CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                      directory.empty() ? nullptr : directory.c_str(), &startup, &process_))
    return false;
  if (job_) AssignProcessToJobObject(job_, process_.hProcess);
  ResumeThread(process_.hThread);
  return true;
}

ProgramRun::~ProgramRun() {
  if (process_.hProcess) {
    // Ends only the started program, and only if it still runs. The job has no kill-on-close
    // limit, so closing its handle leaves remaining children running.
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  if (job_) CloseHandle(job_);
}

bool ProgramRun::waitForExit(DWORD timeoutMs, DWORD* exitCode) {
  if (WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0) return false;
  GetExitCodeProcess(process_.hProcess, exitCode);
  return true;
}

bool ProgramRun::waitForAll(DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
    if (!QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr)) return false;
    if (info.ActiveProcesses == 0) return true;
    // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10 gives 32
    // ms.
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(20);
  }
}

CleanupGoAhead::CleanupGoAhead() {
  static int made = 0;
  const std::string name =
      "QuillmarkTestSweepGoAhead-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++made);
  // Manual reset, so a single give lets every later wait pass as well. The process id and counter
  // keep names distinct; a reused name could open an event that is already set.
  event_ = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
  SetEnvironmentVariableA("QM_SWEEP_PAUSE_EVENT", name.c_str());
}

CleanupGoAhead::~CleanupGoAhead() {
  // Comes first so that a program still waiting on the event is released before the handle goes.
  give();
  SetEnvironmentVariableA("QM_SWEEP_PAUSE_EVENT", nullptr);
  if (event_) CloseHandle(event_);
}

void CleanupGoAhead::give() {
  if (event_) SetEvent(event_);
}

namespace {

struct WindowSearch {
  DWORD pid;
  const std::function<bool(HWND)>* match;
  HWND found;
};

BOOL CALLBACK findWindow(HWND window, LPARAM param) {
  WindowSearch* s = reinterpret_cast<WindowSearch*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  // The process test comes first, so the caller's match never runs on windows of other processes.
  if (pid == s->pid && IsWindowVisible(window) && (*s->match)(window)) {
    s->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND waitForWindow(DWORD pid, const std::function<bool(HWND)>& match, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  // Searches at least once, even with a bound of 0.
  do {
    WindowSearch s = {pid, &match, nullptr};
    EnumWindows(findWindow, reinterpret_cast<LPARAM>(&s));
    if (s.found) return s.found;
    Sleep(20);
  } while (GetTickCount() - start < timeoutMs);
  return nullptr;
}

bool waitUntil(HWND window, const std::function<bool(HWND)>& done, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (IsWindow(window) && !done(window)) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(20);
  }
  // A window destroyed during the wait gives false, just as reaching the bound does.
  return IsWindow(window) != 0;
}

std::string textOf(HWND window) {
  char text[2048] = "";
  DWORD_PTR length = 0;
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, HangBoundMs,
                      &length);
  return text;
}

std::string itemTextOf(HWND dialog, int id) { return textOf(GetDlgItem(dialog, id)); }

bool pressButton(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  // Posted, not sent, so the call returns even if the click opens a modal dialog. True means only
  // that the message was queued.
  return button && PostMessageA(button, BM_CLICK, 0, 0);
}
