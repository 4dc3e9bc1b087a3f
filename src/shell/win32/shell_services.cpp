// Shell services of the main window: error boxes for JPEG codes and failed writes, opening files
// with their program, numeric edit fields, the file and folder choosers. Pop-up help is in
// context_help.cpp.
#include "shell/win32/shell_services.h"

#include <shlobj.h>
#include <shellapi.h>

#include <cstring>
#include <string>

#include "jpeg/jpeg_file.h"
#include "resources/text_ids.h"
#include "shell/error_text.h"
#include "shell/win32/app_window.h"
#include "uikit/texts.h"
#include "uikit/win32/message_box.h"

namespace {
// Gives the main window's commands their message boxes, dialogs and edit filtering, with
// MainWindow as owner of the boxes. Failures after a file operation enter through
// ReportFileFailure, which passes them to the write report or the JPEG report. The choosers return
// true only for a confirmed choice and write it into the caller's buffer. The guard below is
// shared state that stops the edit filter from answering its own change.
bool filterGuard = false;  // set while FilterNumberEdit rewrites a field

// The file dialogs' library is loaded when a dialog is first asked for, not with the program:
// under Wine it brings further libraries with it and costs every start several milliseconds.
typedef BOOL(WINAPI* FileDialogFunction)(OPENFILENAMEA*);

FileDialogFunction fileDialog(bool open) {
  // Loaded once and kept for the life of the process; a failed load is kept too, so later calls
  // return null without trying again.
  static HMODULE library = LoadLibraryA("comdlg32.dll");
  if (!library) return nullptr;
  FARPROC function = GetProcAddress(library, open ? "GetOpenFileNameA" : "GetSaveFileNameA");
  return reinterpret_cast<FileDialogFunction>(reinterpret_cast<void*>(function));
}
}  // namespace

int ReportJpegError(const char* path, int code) {
  const unsigned textId = jpegErrorText(code);
  if (textId == 0) return IDCANCEL;
  const char* text = LoadText(textId);
  const char* title = path ? path : LoadText(TextError);
  return ShowMessageBox(AppInstance, MainWindow, text, title, MB_ICONERROR);
}

int ReportSafeWriteFailure(const char* path, const SafeWriteOutcome& outcome) {
  // A plain write error can arrive with no refusal recorded (failure is zero); the general
  // SafeWriteFailed text then stands in.
  std::string text = LoadText(SafeWriteFailureText(outcome.failure ? outcome.failure : SafeWriteFailed));
  const char* reason = systemErrorText(outcome.systemError);
  if (*reason) text = text + " (" + reason + ")";
  return ShowMessageBox(AppInstance, MainWindow, text.c_str(), path ? path : LoadText(TextError), MB_ICONERROR);
}

int ReportFileFailure(const char* sourcePath, const char* outputPath, int code, const SafeWriteOutcome& outcome) {
  // A write problem is titled with the output file, any other code with the source file that was
  // being read.
  if (outcome.failure != SafeWriteOk || code == JpegErrorWrite) return ReportSafeWriteFailure(outputPath, outcome);
  return ReportJpegError(sourcePath, code);
}

std::string OpenWithChooserParameters(const char* path) { return std::string("shell32.dll,OpenAs_RunDLL ") + path; }

bool OpenWithShell(const char* path) {
  if (!path || !*path) return false;
  HINSTANCE result = ShellExecuteA(MainWindow, "open", path, nullptr, nullptr, SW_SHOW);
  // Only a missing association leads to the chooser; the return value stays true whatever the
  // shell answers.
  if (reinterpret_cast<INT_PTR>(result) == SE_ERR_NOASSOC) {
    ShellExecuteA(MainWindow, nullptr, "rundll32.exe", OpenWithChooserParameters(path).c_str(), nullptr, SW_SHOWNORMAL);
  }
  return true;
}

bool FilterNumberEdit(HWND window, int id) {
  if (filterGuard) return false;
  HWND edit = GetDlgItem(window, id);
  const LONG style = GetWindowLongA(edit, GWL_STYLE);
  if (!(style & (ES_NUMBER | ES_CENTER))) return true;
  char text[1024] = "";
  GetWindowTextA(edit, text, sizeof text);
  char kept[1024];
  size_t n = 0;
  bool minusSeen = false, dropped = false;
  for (const char* p = text; *p; ++p) {
    // The first minus is kept wherever it stands: "1a-2-3" becomes "1-23", losing the "a" and the
    // second minus.
    if ((*p >= '0' && *p <= '9') || (*p == '-' && !minusSeen)) {
      if (*p == '-') minusSeen = true;
      kept[n++] = *p;
    } else {
      dropped = true;
    }
  }
  kept[n] = 0;
  if (dropped) {
    // SetWindowTextA sends EN_CHANGE before it returns, which can lead back into this function;
    // the guard makes that inner call return false at once.
    filterGuard = true;
    DWORD start = 0, end = 0;
    // Read before the rewrite, because setting the text moves the caret to the start. After typing
    // "x" behind "12" the caret is at 3 and goes back to 2.
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    SetWindowTextA(edit, kept);
    if (start > 0) --start;
    if (end > 0) --end;
    SendMessageA(edit, EM_SETSEL, start, end);
    filterGuard = false;
  }
  return true;
}

bool BrowseForFolder(HWND owner, char* path) {
  char displayName[MAX_PATH] = "";
  BROWSEINFOA info = {};
  info.hwndOwner = owner;
  info.pszDisplayName = displayName;
  LPITEMIDLIST item = SHBrowseForFolderA(&info);
  if (!item) return false;
  SHGetPathFromIDListA(item, path);
  // The item list belongs to the caller of SHBrowseForFolderA, so it is freed once the path is
  // taken from it.
  ILFree(item);
  size_t len = std::strlen(path);
  // "C:\Photos" gains a backslash while "C:\" already has one; a path with no room for it within
  // MAX_PATH stays as it is.
  if (len > 0 && path[len - 1] != '\\' && len + 1 < MAX_PATH) {
    path[len] = '\\';
    path[len + 1] = 0;
  }
  return true;
}

bool AskFileName(HWND owner, char* buffer, int size, char* filter, unsigned titleId, bool open) {
  const size_t length = std::strlen(filter);  // measured first: the loop writes zeros
  // The dialog wants zero-separated strings closed by an empty one. A filter ending in "|" gets
  // this from its last bar plus the terminator: "JPEG|*.jpg|" becomes JPEG, zero, *.jpg, zero,
  // zero.
  for (size_t i = 0; i < length; ++i)
    if (filter[i] == '|') filter[i] = 0;
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = static_cast<DWORD>(size);
  ofn.lpstrTitle = LoadText(titleId);
  ofn.lpstrDefExt = "";
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | (open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
  FileDialogFunction show = fileDialog(open);
  // A library or function that could not be loaded gives false, just like a cancelled dialog.
  return show && show(&ofn) != FALSE;
}
