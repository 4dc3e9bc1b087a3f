// The window procedure of the main window and of its two container windows (InfoPage and
// TabPage, which share its class), and the changes of folder.
#pragma once
#include <windows.h>

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// IdFolderTree's selection: CurrentFolder becomes `folder`; the title, the file list, the
// preview and the metadata list follow; the single-file commands are disabled.
void ChangeFolder(const char* folder);
// IdRefresh (F5): the folder tree and the file list are rebuilt; the selection is kept.
void RefreshFolder();

