// Helpers of the window tests of the transform and EXIF replace commands (see the header).
#include "transform_test_support.h"

#include <commctrl.h>

#include <cstring>

#include "batch/win32/batch_runner.h"
#include "dialog_answer.h"
#include "test_paths.h"
#include "uikit/win32/message_box.h"

namespace {

// Supplies window tests with input photographs, a command-line run to compare against, snapshots
// of file times and a view into the open progress window. Paths made at build time pass through
// fixture, and copyPhoto writes the copies that a test may change. The stage bar is observed in
// three steps: watchStageBar stores a callback and installs a thread hook, onSentMessageDone
// passes positions to that callback, and stopWatching removes both. The callback and hook handle
// are shared by the whole file, so one watcher exists at a time, on the thread that installed it.
bool watching = false;  // set while the watcher runs: what it calls may pump (a screenshot does)

std::function<void(HWND, int)> stageWatcher;
HHOOK stageHook = nullptr;

LRESULT CALLBACK onSentMessageDone(int code, WPARAM wParam, LPARAM lParam) {
  const CWPRETSTRUCT* sent = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  // The control id singles out the stage bar, because other progress bars of the thread receive
  // PBM_SETPOS too. A move that arrives while the watcher is still running is passed on without
  // being reported, which prevents recursion.
  if (code == HC_ACTION && stageWatcher && !watching && sent->message == PBM_SETPOS &&
      GetDlgCtrlID(sent->hwnd) == ProgressStageBar) {
    watching = true;
    stageWatcher(GetParent(sent->hwnd), static_cast<int>(sent->wParam));
    watching = false;
  }
  return CallNextHookEx(stageHook, code, wParam, lParam);
}

BOOL CALLBACK findProgress(HWND window, LPARAM param) {
  char name[16] = "";
  GetClassNameA(window, name, sizeof name);
  // Other dialogs share the class #32770, so the two child ids decide. A longer class name is cut
  // to 15 characters and still cannot match.
  if (std::strcmp(name, "#32770") == 0 && GetDlgItem(window, 101) && GetDlgItem(window, 100)) {
    *reinterpret_cast<HWND*>(param) = window;
    return FALSE;
  }
  return TRUE;
}

std::string fixture(const char* path) {
  return GetFileAttributesA(windowsPath(path).c_str()) == INVALID_FILE_ATTRIBUTES ? "" : windowsPath(path);
}

}  // namespace

std::string largePhoto() { return fixture(QM_PHOTO_24MP); }
std::string progressivePhoto() { return fixture(QM_PHOTO_PROGRESSIVE); }
std::string orientedPhoto() { return fixture(QM_PHOTO_ORIENTED); }

bool copyPhoto(const std::string& source, const std::string& target) {
  // An empty result counts as failure before the target is touched. Only the source is converted;
  // the target must already be a Windows path.
  Bytes bytes = readFileBytes(windowsPath(source));
  return !bytes.empty() && writeFileBytes(target, bytes);
}

int runAndWait(const std::string& commandLine, DWORD timeoutMs) {
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  PROCESS_INFORMATION process = {};
  std::string line = commandLine;
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process)) return -1;
  // Stays all ones unless the child ends in time, and the cast below turns that into -1.
  DWORD status = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}

int cliTransform(const char* operation, const std::string& source, const std::string& destination) {
  return runAndWait("\"" + windowsPath(QM_CLI_EXE) + "\" transform " + operation + " \"" + source + "\" \"" +
                    destination + "\"");
}

FileState fileState(const std::string& path) {
  // Starts zeroed, so a file whose attributes cannot be read yields zero times, and sameTimes
  // finds two such states equal.
  FileState state = {};
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
    state.lastAccess = data.ftLastAccessTime;
    state.lastWrite = data.ftLastWriteTime;
    state.attributes = data.dwFileAttributes;
  }
  return state;
}

void setOldTimes(const std::string& path) {
  // The third field is the day of the week, which SystemTimeToFileTime ignores: 3, 0, 14 means
  // month 3, day 14. The two moments differ, so swapped times would show up in a comparison.
  SYSTEMTIME access = {2011, 3, 0, 14, 9, 26, 53, 0}, write = {2011, 2, 0, 7, 18, 5, 11, 0};
  FILETIME a, w;
  SystemTimeToFileTime(&access, &a);
  SystemTimeToFileTime(&write, &w);
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  SetFileTime(h, nullptr, &a, &w);
  CloseHandle(h);
}

bool sameTimes(const FileState& a, const FileState& b) {
  return CompareFileTime(&a.lastAccess, &b.lastAccess) == 0 && CompareFileTime(&a.lastWrite, &b.lastWrite) == 0;
}

void metadataListOff() {
  DisplayFlags.imageData = false;
  DisplayFlags.exifMetaData = false;
  DisplayFlags.xmpMetaData = false;
}

std::string tempCopyPath() {
  char folder[MAX_PATH] = "";
  GetTempPathA(MAX_PATH, folder);
  std::string path = folder;
  // Adds the separator only where it is lacking. If no folder was obtained, the result is the bare
  // file name, relative to the current directory.
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path + "__tmp.jpg";
}

HWND findProgressWindow() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), findProgress, reinterpret_cast<LPARAM>(&found));
  return found;
}

int progressBar(HWND window, int bar) {
  return static_cast<int>(SendDlgItemMessageA(window, bar, PBM_GETPOS, 0, 0));
}

void watchStageBar(std::function<void(HWND, int)> watch) {
  // Removes an earlier hook first; with two installed, each move would reach the new watcher
  // twice.
  if (stageHook) UnhookWindowsHookEx(stageHook);
  stageWatcher = watch;
  stageHook = SetWindowsHookExA(WH_CALLWNDPROCRET, onSentMessageDone, nullptr, GetCurrentThreadId());
}

void stopWatching() {
  if (stageHook) UnhookWindowsHookEx(stageHook);
  stageHook = nullptr;
  stageWatcher = nullptr;
}

int selectedRows() { return static_cast<int>(SendMessageA(FileList, LVM_GETSELECTEDCOUNT, 0, 0)); }

void selectRows(std::initializer_list<int> rows) {
  LVITEMA none = {};
  none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  // Item index -1 addresses all rows, and the zero state under this mask clears selection and
  // focus. An empty list of rows therefore leaves nothing selected.
  SendMessageA(FileList, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
  for (int row : rows) {
    LVITEMA one = {};
    one.stateMask = LVIS_SELECTED;
    one.state = LVIS_SELECTED;
    SendMessageA(FileList, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&one));
  }
}
