// The uninstaller qmclear: the question, the "Uninstall" window that walks "install.log" and
// shows each step, and the hand-over of what is left to the cleanup program.
#pragma once
#include <windows.h>

#include <string>

#include "resources/qmclear_text_ids.h"

// Control and command ids of the "Uninstall" window templates.
enum : int {
  UninstallItemTextId = 102,     // current item, then the closing text
  UninstallProgressId = 104,     // progress bar, range 0-65535
  UninstallOkId = 105,           // OK: disabled until the removal is done; ends the window with 105
  UninstallHeadingId = 119,      // heading in the heading font
  UninstallStartCommand = 124,   // posted to itself: starts the removal once the window shows
};

// One run; handed to the window as its creation parameter.
struct UninstallState {
  std::string folder;          // the uninstaller's folder, ending with "\"
  HINSTANCE instance = nullptr;  // module of the resources and owner of the boxes
  HFONT headingFont = nullptr;   // font of control 119
};

// The heading font: "Times New Roman", 24 pixels, italic, weight 400, escapement 1, East European
// character set, TrueType precision, proof quality. The caller deletes it.
HFONT CreateUninstallHeadingFont();

// The whole program: question, window, hand-over. Returns the exit code, always 0.
int UninstallMain(HINSTANCE instance);

// Window procedure of the "Uninstall" templates (lParam of WM_INITDIALOG: the UninstallState).
INT_PTR CALLBACK UninstallWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Processes state.folder + "install.log" line by line, showing each item in control `textId` of
// `window` and the share of lines done on progress bar `progressId`, and keeps the window painted.
// What cannot be removed now goes to the deferred paths, as full paths. False only when the log
// cannot be opened (after the error box).
bool RunUninstall(const UninstallState& state, HWND window, int progressId, int textId);

// Writes the cleanup program (resource "DeleteExecutable") into the temporary folder and starts
// it, without a window and without waiting, with the deferred paths as arguments; then empties
// the list. Does nothing when there are no deferred paths. Always true.
bool HandOverToCleanup();
