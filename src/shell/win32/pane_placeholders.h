// The folder tree, the preview and the histogram window as the shell drives them. Until those
// windows arrive these are placeholders of the right size and place that show nothing; each
// function names the call its real window will take.
#pragma once
#include <windows.h>

// Folder tree (id 200): created with the start folder; refreshed by F5; sees every message of
// the main window procedure's common tail; gives the folder of a tree item (null for the root).
HWND CreateFolderTreePane(HWND parent, int id, const char* startFolder);
HWND FolderTreePaneWindow();
bool FolderTreePaneExists();
void RefreshFolderTreePane();
void FolderTreePaneMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
const char* FolderTreeItemFolder(LPARAM item);
void DestroyFolderTreePane();

// Preview (id 233, client edge): shown per the Preview switch; loads a file (null empties it).
HWND CreatePreviewPane(HWND parent, int id);
HWND PreviewPaneWindow();
bool PreviewPaneExists();
void ShowPreviewPane(bool show);
void LoadPreviewPane(const char* path);
void DestroyPreviewPane();

// Histogram window (id 257): a tool window that tells the main window when it is closed
// (WM_COMMAND 257, code 1, lParam 0); shows the histogram of a file.
HWND CreateHistogramPane(HWND receiver, int id, const char* title);
HWND HistogramPaneWindow();
void ShowHistogramPane(bool show);
void UpdateHistogramPane(const char* path);
void DestroyHistogramPane();
