// The batch frame on Win32: collecting the file list's targets, the progress window (a modeless
// dialog from the program's resources whose procedure only centres it and marks Cancel), the
// message pump between files, and the walk the operations share.
#include "batch/win32/batch_runner.h"

#include <commctrl.h>

#include <cstdlib>

#include "batch/batch_text.h"
#include "uikit/texts.h"
#include "uikit/win32/message_box.h"

// One flag serves the whole process: the dialog procedure sets it through the pointer stored in
// the window, and PumpAndCheckAbort reads it. Opening a second progress window would therefore
// clear a Cancel pending in the first.
unsigned char AbortRequested = 0;

namespace {

// Wrapped because GetTickCount has the WINAPI calling convention, which on 32-bit x86 differs from
// that of a plain ProgressClock pointer.
DWORD systemClock() { return GetTickCount(); }
ProgressClock progressClock = systemClock;

enum : int {
  ScratchPathSize = 2048,  // folder, separator and a file name of at most 255 characters
  ItemTextSize = 256,
};

INT_PTR CALLBACK progressProcedure(HWND window, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: CenterWindow(window); break;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        // Null until OpenProgressWindow stores the address, which happens only after the dialog
        // has been created.
        unsigned char* flag = reinterpret_cast<unsigned char*>(GetWindowLongPtrA(window, DWLP_USER));
        if (flag) *flag = 1;
      }
      break;
  }
  return 0;  // the dialog manager does the rest; Cancel marks, it never closes
}

}  // namespace

bool CollectTargetPaths(HWND list, const char* folder, char*** paths, int* count) {
  if (!paths || !count) return false;
  const int selected = static_cast<int>(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0));
  const int all = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  const int n = selected > 0 ? selected : (all > 0 ? all : 0);
  // Zeroed, so entries stay null if the enumeration ends before n rows. At least one slot is
  // allocated, so an empty list still yields an array, with count 0.
  char** array = static_cast<char**>(std::calloc(n > 0 ? static_cast<size_t>(n) : 1, sizeof(char*)));
  if (!array) return false;
  const UINT flags = selected > 0 ? LVNI_SELECTED : LVNI_ALL;
  char name[ItemTextSize];
  char path[ScratchPathSize];
  int filled = 0;
  // LVM_GETNEXTITEM searches behind the given item, so -1 starts at the first row and each found
  // row starts the next search.
  for (int item = -1; filled < n;) {
    item = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(item), MAKELPARAM(flags, 0)));
    if (item == -1) break;
    LVITEMA row = {};
    row.mask = LVIF_TEXT;
    row.iItem = item;
    row.pszText = name;
    row.cchTextMax = ItemTextSize;
    // If the list writes no text, the row gets an empty name instead of the previous row's.
    name[0] = 0;
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&row));
    JoinFolderPath(folder ? folder : "", name, path, ScratchPathSize);
    array[filled++] = DuplicateText(path);
  }
  *paths = array;
  *count = n;
  return true;
}

bool FreeTargetPaths(char** paths, int count) {
  if (!paths) return false;
  for (int i = 0; i < count; ++i) FreeAndClear(&paths[i]);
  std::free(paths);
  return true;
}

HWND OpenProgressWindow(HWND owner, int kind) {
  // Cleared before the window exists, so a Cancel from an earlier operation cannot end this one.
  AbortRequested = 0;
  const char* base = kind == ProgressTwoBars ? "ProcessingAbortExDialog" : "ProcessingAbortDialog";
  HWND window = CreateDialogParamA(GetModuleHandleA(nullptr), LocalizedDialogName(base), owner, progressProcedure, 0);
  if (window) SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(&AbortRequested));
  EnableWindow(owner, FALSE);
  return window;
}

bool CloseProgressWindow(HWND owner, HWND window) {
  // The owner is enabled before the progress window goes: a disabled window cannot take the focus,
  // and Windows could otherwise activate another program's window on the destroy.
  EnableWindow(owner, TRUE);
  SetFocus(owner);
  if (window) DestroyWindow(window);
  return true;
}

void SetProgressClock(ProgressClock clock) { progressClock = clock ? clock : systemClock; }

DWORD ProgressMilliseconds() { return progressClock(); }

// The operation runs on the window's own thread, so a click on Cancel reaches progressProcedure
// only when messages are dispatched here.
bool PumpAndCheckAbort(HWND) {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return AbortRequested != 0;
}

void ShowBatchProgress(HWND window, const char* path, int index, int count) {
  if (!window) return;
  const char* name = FileNamePart(path);
  SetDlgItemTextA(window, ProgressFileName, name ? name : "");
  // The index counts from 0 and the report precedes the work, so the last of 4 files shows 75, not
  // 100.
  SetProgressBar(window, ProgressFileBar, count > 0 ? MulDiv(index, 100, count) : 0);
}

void SetProgressBar(HWND window, int bar, int position) {
  if (!window) return;
  // A window without this control, such as a one-bar window asked for the stage bar, gives null
  // and nothing is sent.
  HWND control = GetDlgItem(window, bar);
  // An unchanged position is not sent again: the bar would repaint for nothing.
  if (control && SendMessageA(control, PBM_GETPOS, 0, 0) != position) SendMessageA(control, PBM_SETPOS, position, 0);
}

int WalkTargetPaths(HWND window, char** paths, int count, BatchStep step, void* context) {
  int done = 0;
  for (int i = 0; i < count; ++i) {
    ShowBatchProgress(window, paths[i], i, count);
    bool goOn = true;
    if (paths[i]) {
      goOn = step(paths[i], i, count, context);
      // Counts steps run, not successes: a file whose step returned false is included.
      ++done;
    }
    // The pump stands first so that waiting messages are dispatched even when the step ended the
    // walk, and after null entries too. Cancel during the third of ten non-null paths returns 3.
    if (PumpAndCheckAbort(window) || !goOn) break;
  }
  return done;
}
