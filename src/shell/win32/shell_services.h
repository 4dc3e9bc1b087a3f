// Small services of the main window shared by several commands: error boxes for JPEG codes,
// opening a file with its program, numeric edit fields, pop-up help and the two choosers.
#pragma once
#include <windows.h>

#include <string>

#include "base/safe_write.h"

// Shows the message of `code` (error icon, owner the main window, title `path` or "Error");
// returns the box's result, or 2 without showing anything when the code has no message.
int ReportJpegError(const char* path, int code);
// Shows why a safe write of `path` was refused or failed: the refusal's message (read-only, a
// folder, a device, in use) or "cannot be written", followed by the system's reason.
int ReportSafeWriteFailure(const char* path, const SafeWriteOutcome& outcome);
// After a failed call that wrote `outputPath` through the safe write path: the outcome's message
// with outputPath as title when the write failed (JpegErrorWrite or a refusal), else ReportJpegError.
int ReportFileFailure(const char* sourcePath, const char* outputPath, int code, const SafeWriteOutcome& outcome);

// Opens `path` with its associated program; the system's open-with chooser when there is none.
// False only for a null or empty path.
bool OpenWithShell(const char* path);
// The parameters given to "rundll32.exe" to show the open-with chooser for `path`.
std::string OpenWithChooserParameters(const char* path);

// On EN_CHANGE of edit `id` of `window`: keeps only digits and the first "-" in the numeric
// fields (ES_NUMBER or ES_CENTER), moving the caret back by one. False while a rewrite runs.
bool FilterNumberEdit(HWND window, int id);

// WM_CONTEXTMENU and WM_HELP: shows the help text of the control under the point as a pop-up;
// true when it showed or tried to show one, false for any other message.
bool ShowContextHelp(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The folder chooser; true with the chosen folder and a trailing "\" in `path` (260 bytes).
bool BrowseForFolder(HWND owner, char* path);

// The open (open true) or save file dialog; `buffer` holds the proposed name on entry and the
// confirmed one on return. `filter` is a "|"-separated filter text, changed in place.
bool AskFileName(HWND owner, char* buffer, int size, char* filter, unsigned titleId, bool open);

// Window class of the program's own help pop-up, shown where the HTML Help control cannot
// show its text pop-up; it closes on the next click or key press.
extern const char HelpPopupClass[];
