// Temporary stand-ins for the shell services until their implementation is merged.
#include <windows.h>
#include <shellapi.h>

#include "shell/error_text.h"
#include "shell/win32/shell_services.h"
#include "shell/win32/shell_state.h"
#include "uikit/texts.h"
#include "uikit/win32/message_box.h"

// Error boxes and opening a file do real work here, while number filtering, pop-up help and the
// two choosers only return a fixed result.
int ReportJpegError(const char* path, int code) {
  unsigned id = JpegErrorText(code);
  if (!id) return 2;
  return ShowMessageBox(AppInstance, MainWindow, LoadText(id), path ? path : LoadText(650), MB_ICONERROR);
}
bool OpenWithShell(const char* path) {
  if (!path || !*path) return false;
  ShellExecuteA(MainWindow, "open", path, nullptr, nullptr, SW_SHOW);
  return true;
}
bool FilterNumberEdit(HWND, int) { return true; }
bool ShowContextHelp(HWND, UINT, WPARAM, LPARAM) { return false; }
bool BrowseForFolder(HWND, char*) { return false; }
// False reads to the caller like a cancelled dialog, and the buffer keeps what it held.
bool AskFileName(HWND, char*, int, char*, unsigned, bool) { return false; }
