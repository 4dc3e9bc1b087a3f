// The frame of every operation over many files: the target paths from the file list, the
// modeless progress window with Cancel over the disabled owner, the per-file report, the message
// pump with the abort test, and one walk that ties them together for the operations.
#pragma once
#include <windows.h>

// Kinds of progress window (OpenProgressWindow).
enum : int {
  ProgressOneBar = 1,   // "ProcessingAbortDialog": the file bar
  ProgressTwoBars = 2,  // "ProcessingAbortExDialog": the file bar and the stage bar
};
// Controls of the progress windows.
enum : int {
  ProgressFileName = 100,  // static text: the name of the current file
  ProgressFileBar = 101,   // share of the files finished before the current one
  ProgressStageBar = 102,  // progress within the current file (two-bar window only)
};

// Set to 0 by OpenProgressWindow, to 1 by the window's Cancel button (or its close box).
extern unsigned char AbortRequested;

// The targets of an operation: the selected rows of list view `list`, or all its rows when none
// is selected, in list order, each as `folder` joined with the row's text (column 0). `*paths` is
// a heap array of `*count` heap paths (an entry stays null when its copy failed). False when an
// out pointer is missing or the array cannot be allocated; then nothing is allocated.
bool CollectTargetPaths(HWND list, const char* folder, char*** paths, int* count);
// Frees every entry and the array; false only for a null array.
bool FreeTargetPaths(char** paths, int count);

// Opens the progress window of `kind` (ProgressTwoBars, else one bar) in the current language,
// centred on the screen, and disables `owner`. Null when the dialog resource is missing; the
// owner is disabled all the same.
HWND OpenProgressWindow(HWND owner, int kind);
// Enables and focuses `owner` and destroys `window` when it is not null. Always true.
bool CloseProgressWindow(HWND owner, HWND window);
// Dispatches every waiting message of the thread; true when Cancel was pressed since the window
// was opened. `window` is not used.
bool PumpAndCheckAbort(HWND window);

// The report before file `index` of `count`: its file name in the text, the file bar at
// MulDiv(index, 100, count). Nothing for a null window.
void ShowBatchProgress(HWND window, const char* path, int index, int count);
// Sets bar `bar` of the progress window to `position` (0-100); nothing for a null window.
void SetProgressBar(HWND window, int bar, int position);

// The millisecond clock by which the operations space their repaints and pumps of the progress
// window: GetTickCount, or the function set last (null sets GetTickCount again). Tests set their
// own, so that what the window shows does not depend on how fast the machine runs.
typedef DWORD (*ProgressClock)();
void SetProgressClock(ProgressClock clock);
DWORD ProgressMilliseconds();

// One file's work; false ends the walk after this file (an error box answered with Abort).
typedef bool (*BatchStep)(const char* path, int index, int count, void* context);
// The walk of an operation over collected paths in the progress window it is given (opened by
// the caller with OpenProgressWindow in the kind the operation needs, null without its
// resource, and closed by the caller afterwards): for every index reports the file, runs `step`
// on a non-null path and pumps; leaves after the last file, after the file during which Cancel
// was pressed, or when `step` says so. Returns the number of files whose step ran.
int WalkTargetPaths(HWND window, char** paths, int count, BatchStep step, void* context);
