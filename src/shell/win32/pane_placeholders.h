// The folder tree as the shell drives it. Until the tree arrives this is a placeholder of the
// right size and place that shows nothing; each function names the call the real tree will take.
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
