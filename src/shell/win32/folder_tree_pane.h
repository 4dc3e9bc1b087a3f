// The folder tree as the main window keeps it: the one FolderTree object (control id 200), made
// at start-up on the current folder, rebuilt by F5 and after a download, fed every message of
// the main window procedure's common tail, and released by the exit sequence.
#pragma once
#include <windows.h>

#include "foldertree/win32/folder_tree.h"

extern FolderTree* MainFolderTree;  // null until built and after exit

// Creates the tree under `parent` opened on `startFolder` (hidden until its pane is shown).
HWND CreateFolderTreePane(HWND parent, int id, const char* startFolder);
HWND FolderTreePaneWindow();
bool FolderTreePaneExists();
// Rebuilds the tree and selects the current folder in it.
void RefreshFolderTreePane();
// Gives the tree's root its text in the current language.
void RelabelFolderTreePane();
void FolderTreePaneMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The folder of a tree item as notification 100 gives it (its key), null for the root.
const char* FolderTreeItemFolder(LPARAM item);
void DestroyFolderTreePane();
