// The dispatch of the main window's WM_COMMAND: the table that maps each command id (control_ids.h)
// to its handler, and the commands of the shell's own that the table names.
#pragma once
#include <windows.h>

// One WM_COMMAND as a handler sees it.
struct Command {
  HWND window;    // the window that received it (the main window or the TabPage)
  int id;         // the command id
  LPARAM sender;  // the message's lParam: the sending control, or the notification's value
};
typedef void (*CommandHandler)(const Command& command);

// The handler of command `id` with notification `code`, or null when the table has none (an id
// without a command, or a notification the command does not answer).
CommandHandler FindCommandHandler(int id, int code);
// WM_COMMAND of `window`: the handler of `id` and `code` called, or nothing.
void HandleCommand(HWND window, int id, int code, LPARAM lParam);

// IdShowQuantTable: table n (the selection of IdQuantTableList) of SelectedPath in a new matrix
// window.
void ShowQuantizationTable(HWND window);
