// The window procedure of the main window and of its two container windows (InfoPage and
// TabPage, which share its class), and the commands of the main window.
#pragma once
#include <windows.h>

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// WM_COMMAND of `window`: the command table on `id` (notification `code`, sender `lParam`).
void HandleCommand(HWND window, int id, int code, LPARAM lParam);

// IdFolderTree's selection: CurrentFolder becomes `folder`; the title, the file list, the
// preview and the metadata list follow; the single-file commands are disabled.
void ChangeFolder(const char* folder);
// IdRefresh (F5): the folder tree and the file list are rebuilt; the selection is kept.
void RefreshFolder();
// IdShowQuantTable: table n (the selection of IdQuantTableList) of SelectedPath in a new matrix
// window.
void ShowQuantizationTable(HWND window);
// IdExportList: asks for the export file and exports the metadata of the files.
void ExportFlow();
