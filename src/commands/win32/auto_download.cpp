// The automatic download on Win32: the card scan through FindFirstFileA, the dated target
// folder, copies without replacing, the Abort/Retry/Ignore box per failed copy, and the switch
// of the main window to the new folder. What is hard: the progress window's message pump
// dispatches further volume arrivals, which must never start a download inside a running
// operation, and a copy that fails half way must not leave a partial file that looks like a
// photograph.
#include "commands/win32/auto_download.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/safe_write.h"
#include "batch/batch_text.h"
#include "batch/download_plan.h"
#include "batch/download_rules.h"
#include "batch/same_file_bytes.h"
#include "batch/win32/batch_runner.h"
#include "batch/win32/capture_date_win32.h"
#include "batch/win32/copy_ahead.h"
#include "batch/win32/new_file_copy.h"
#include "resources/text_ids.h"
#include "shell/win32/folder_tree_pane.h"
#include "shell/win32/main_window_proc.h"
#include "shell/win32/shell_state.h"
#include "uikit/texts.h"
#include "uikit/win32/message_box.h"

UINT DownloadQueueMessage = 0;

namespace {

enum : int { AnswerAbort = 3, AnswerRetry = 4 };

bool downloadRunning = false;  // AutoDownload is between its first and its last step
DWORD queuedDrives = 0;        // bit n: drive "A" + n arrived while something was running

// ---- the card through FindFirstFileA

struct WindowScan {
  HWND window;  // the progress window (null without its resource)
  char** list;
  int count;
};

void listEntries(void*, const char* folder, const char* pattern, void (*visit)(void*, const char*, bool),
                 void* scan) {
  char search[DownloadScanPathSize];
  if (!JoinPath(folder, pattern, '\\', search, sizeof search)) return;
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA(search, &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    visit(scan, entry.cFileName, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (FindNextFileA(find, &entry));
  FindClose(find);
}

void showFolder(void* user, const char* folder) {
  HWND window = static_cast<WindowScan*>(user)->window;
  if (!window) return;
  SetDlgItemTextA(window, ProgressFileName, folder);
  SetProgressBar(window, ProgressFileBar, 0);
}

// The list grows by exactly one entry per image; when that fails the image is skipped.
void addImage(void* user, const char* path) {
  WindowScan* scan = static_cast<WindowScan*>(user);
  const size_t entries = static_cast<size_t>(scan->count) + 1;
  char** grown = static_cast<char**>(std::realloc(scan->list, entries * sizeof(char*)));
  if (!grown) return;
  scan->list = grown;
  scan->list[scan->count++] = DuplicateText(path);
}

bool pumpAndCheckAbort(void* user) { return PumpAndCheckAbort(static_cast<WindowScan*>(user)->window); }

// ---- the target folder

bool isDirectory(void*, const char* path) {
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA(path, &entry);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool createDirectory(void*, const char* path) { return CreateDirectoryA(path, nullptr) != 0; }

void showError(TextId text, const char* title) {
  ShowMessageBox(AppInstance, MainWindow, LoadText(text), title, MB_OK | MB_ICONERROR);
}

// The sub-folder path of the day `date` in the download folder; false (after the box) when the
// format leaves the folder or the path is too long.
bool dayFolder(const CalendarTime& date, char* target, size_t size) {
  char name[DownloadNameLimit + 1];
  FormatDateName(SubfolderFormat, date.year, date.month, date.day, name, DownloadNameLimit);
  if (!IsSubfolderNameInside(name)) {  // checked before anything is made
    showError(TextSubfolderOutside, AutoDownloadFolder);
    return false;
  }
  if (!DownloadTargetPath(AutoDownloadFolder, name, '\\', target, size)) {
    showError(TextPathTooLong, AutoDownloadFolder);
    return false;
  }
  return true;
}

// Every image's copy path (null where there is no image, or, with DownloadKeepBoth, where the
// photograph is already there), in the folder of the first image's file date or, with
// DownloadPerDay, of each image's own capture date; with DownloadKeepBoth a name that a file of
// other bytes holds becomes name-1, name-2, ... Every path is checked and every folder made
// before anything is copied: a path over 259 characters copies nothing and says so. `*first` is
// the first image's folder. Null (after the box, or silently when the first image cannot be
// opened) when nothing can be copied; freed with FreeTargetPaths.
char** prepareCopies(char** list, int count, std::string* first) {
  CalendarTime firstDate;
  if (!LocalWriteTime(list[0], &firstDate)) return nullptr;
  std::vector<std::string> targets;
  std::vector<DownloadCopy> copies;
  for (int i = 0; i < count; ++i) {
    CalendarTime date = firstDate;  // an image whose time cannot be read goes with the first; its copy tells
    if (i == 0 || DisplayFlags.downloadPerDay) {
      if (DisplayFlags.downloadPerDay) CaptureDateWin32(list[i], &date);
      char target[DownloadScanPathSize];
      if (!dayFolder(date, target, sizeof target)) return nullptr;
      targets.push_back(target);
    }
    char copy[DownloadScanPathSize];
    if (list[i] && !DownloadCopyPath(targets.back().c_str(), FileNamePart(list[i]), '\\', copy, sizeof copy)) {
      showError(TextPathTooLong, list[i]);
      return nullptr;
    }
    copies.push_back(DownloadCopy{list[i] ? list[i] : "", list[i] ? copy : "", DownloadCopyNew});
  }
  if (DisplayFlags.downloadKeepBoth) PlanDownloadCopies(&copies, true, PathExistsWin32, nullptr);
  for (const DownloadCopy& c : copies) {
    if (c.destination.size() > DownloadPathLimit) {  // a numbered name of a path at the limit
      showError(TextPathTooLong, c.source.c_str());
      return nullptr;
    }
  }
  const DirectoryAccess folders = {'\\', isDirectory, createDirectory, nullptr};
  for (size_t t = 0; t < targets.size(); ++t) {
    if (std::find(targets.begin(), targets.begin() + t, targets[t]) != targets.begin() + t) continue;
    if (MakeDirectoryPath(targets[t].c_str(), folders) == 0) {
      showError(TextCannotCreateDirectory, targets[t].c_str());
      return nullptr;
    }
  }
  char** paths = static_cast<char**>(std::calloc(copies.size(), sizeof(char*)));
  if (!paths) return nullptr;
  for (int i = 0; i < count; ++i) {
    if (list[i] && copies[i].kind == DownloadCopyNew) paths[i] = DuplicateText(copies[i].destination.c_str());
  }
  *first = targets.front();
  return paths;
}

// ---- copying

// The file name and the bar take every file's values, but are repainted only when RepaintMs
// have passed since the last repaint: a repaint costs about a millisecond under Wine, as much as
// copying a small photograph, and no eye follows 300 names a second. A copy that lasts longer
// shows its own name from within (between its blocks). Cancel stays live all the time.
const DWORD RepaintMs = 40;

struct ProgressDisplay {
  HWND window;    // the progress window (null without its resource)
  HWND name;      // its file name and bar, looked up once: every lookup asks the window system
  HWND bar;
  int position;   // the bar's position, -1 before the first file
  DWORD shownAt;  // tick of the last repaint
  bool current;   // the values on screen are those of the current file
};

ProgressDisplay openDisplay(HWND window) {
  ProgressDisplay display = {window, nullptr, nullptr, -1, ProgressMilliseconds() - RepaintMs, false};
  if (window) {
    display.name = GetDlgItem(window, ProgressFileName);
    display.bar = GetDlgItem(window, ProgressFileBar);
  }
  return display;
}

void allowRepaint(const ProgressDisplay* display, bool allow) {
  for (HWND control : {display->name, display->bar}) SendMessageA(control, WM_SETREDRAW, allow, 0);
}

// Before file i: its values (as ShowBatchProgress sets them), repainted when it is time.
void showFile(ProgressDisplay* display, const char* path, int i, int count) {
  if (!display->window) return;
  display->current = ProgressMilliseconds() - display->shownAt >= RepaintMs;
  if (display->current) display->shownAt = ProgressMilliseconds();
  allowRepaint(display, display->current);  // before the new values, so that they repaint or not
  const char* name = FileNamePart(path);
  SetWindowTextA(display->name, name ? name : "");
  const int position = count > 0 ? MulDiv(i, 100, count) : 0;
  if (position != display->position) SendMessageA(display->bar, PBM_SETPOS, position, 0);
  display->position = position;
}

// The current file's values on screen now.
void repaintCurrent(ProgressDisplay* display) {
  if (!display->window || display->current) return;
  display->current = true;
  display->shownAt = ProgressMilliseconds();
  allowRepaint(display, true);
  for (HWND control : {display->name, display->bar}) {
    InvalidateRect(control, nullptr, TRUE);
    UpdateWindow(control);
  }
}

// Between the blocks of a copy: the current file's values once it has lasted long enough. The
// walk's own copy always goes on (Cancel takes effect after it).
bool showDuringCopy(void* user) {
  ProgressDisplay* display = static_cast<ProgressDisplay*>(user);
  if (ProgressMilliseconds() - display->shownAt >= RepaintMs) repaintCurrent(display);
  return true;
}

// Copies `source` to `destination`, asking Abort/Retry/Ignore after each failure. False for
// Abort. At the first failure the copies ahead end (those not yet taken are deleted) and the copy
// is made once more on its own before any box: a copy made ahead of its turn may have taken the
// room this one needed on a nearly full disk. So no copy runs while the user decides, no partial
// file lies beside the box, a box names a file that fails by itself, and the walk goes on one
// file at a time. A destination that already holds the source's bytes (the card downloaded
// before) is already there: no copy, no box, and the copies ahead go on.
bool copyWithAnswers(const char* source, const char* destination, ProgressDisplay* display, CopyAhead** ahead) {
  while (!CopyToNewFile(source, destination, showDuringCopy, display)) {
    const DWORD error = GetLastError();  // the copy's own reason, before anything else sets one
    if (error == ERROR_FILE_EXISTS && SameFileBytes(source, destination)) return true;
    const bool copiesWereAhead = *ahead != nullptr;
    StopCopyAhead(*ahead);
    *ahead = nullptr;
    if (copiesWereAhead) continue;
    repaintCurrent(display);  // the box names the source; the window behind it shows the same file
    std::string text = LoadText(TextCannotWrite);
    const char* reason = systemErrorText(static_cast<int32_t>(error));  // "There is not enough space on the disk"
    if (*reason) text = text + " (" + reason + ")";
    const int answer = ShowMessageBox(AppInstance, MainWindow, text.c_str(), source, MB_ABORTRETRYIGNORE | MB_ICONERROR);
    if (answer == AnswerAbort) return false;
    if (answer != AnswerRetry) return true;
  }
  return true;
}

// The copies in list order. Workers copy the next files meanwhile (CopyAhead); the walk takes
// their results in order, makes the others itself, and meets every failure in its turn.
void copyImages(HWND window, char** list, int count, char** destinations) {
  ProgressDisplay display = openDisplay(window);
  CopyAhead* ahead = StartCopyAhead(list, destinations, count);
  for (int i = 0; i < count; ++i) {
    showFile(&display, list[i], i, count);
    // Abort ends the walk after this file's pump.
    if (list[i] && destinations[i] && !TakeCopyAhead(ahead, i, showDuringCopy, &display) &&
        !copyWithAnswers(list[i], destinations[i], &display, &ahead)) {
      i = count;
    }
    if (PumpAndCheckAbort(window)) break;
  }
  StopCopyAhead(ahead);  // the copies made ahead of a walk that stopped early go
  if (window) allowRepaint(&display, true);
}

// The change of folder after a download: the tree follows CurrentFolder, then everything that a
// change of folder in the tree does (title, list, selection, preview, metadata, commands).
void showDownloadFolder() {
  if (FolderTreePaneExists()) RefreshFolderTreePane();
  ChangeFolder(CurrentFolder);
}

void ensureQueueMessage() {
  if (!DownloadQueueMessage) DownloadQueueMessage = RegisterWindowMessageA("QuillmarkQueuedDownload");
}

}  // namespace

bool ScanForImages(HWND window, const char* folder, char*** list, int* count) {
  WindowScan scan = {window, *list, *count};
  const ImageScanAccess access = {'\\', listEntries, showFolder, addImage, pumpAndCheckAbort, &scan};
  const bool finished = ScanImageFolders(access, folder);
  *list = scan.list;
  *count = scan.count;
  return finished;
}

bool AutoDownload(const char* root) {
  downloadRunning = true;
  HWND window = OpenProgressWindow(MainWindow, ProgressOneBar);
  char** list = nullptr;
  int count = 0;
  bool switched = false;
  std::string first;
  char** destinations = nullptr;
  if (ScanForImages(window, root, &list, &count) && count > 0 && (destinations = prepareCopies(list, count, &first))) {
    copyImages(window, list, count, destinations);
    FreeTargetPaths(destinations, count);
    lstrcpynA(CurrentFolder, first.c_str(), sizeof CurrentFolder);
    switched = true;
  }
  if (list) FreeTargetPaths(list, count);
  CloseProgressWindow(MainWindow, window);
  downloadRunning = false;
  if (switched) showDownloadFolder();
  return true;
}

bool RequestAutoDownload(const char* root) {
  ensureQueueMessage();
  const char letter = static_cast<char>(root[0] & ~0x20);
  if (downloadRunning || !IsWindowEnabled(MainWindow)) {
    if (letter >= 'A' && letter <= 'Z') queuedDrives |= 1u << (letter - 'A');
    return true;
  }
  return AutoDownload(root);
}

void DownloadQueueMainWindowEnabled(bool enabled) {
  if (enabled && queuedDrives && DownloadQueueMessage) PostMessageA(MainWindow, DownloadQueueMessage, 0, 0);
}

void StartQueuedDownload() {
  if (!queuedDrives || downloadRunning || !MainWindow || !IsWindowEnabled(MainWindow)) return;
  int bit = 0;
  while (!(queuedDrives & (1u << bit))) ++bit;
  queuedDrives &= ~(1u << bit);
  char root[4] = {static_cast<char>('A' + bit), ':', '\\', 0};
  AutoDownload(root);  // its end enables the main window again, which asks for the next one
}
