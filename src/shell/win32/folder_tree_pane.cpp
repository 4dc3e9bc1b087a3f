// The main window's folder tree: one FolderTree object between start-up and exit. The tree
// keeps its own current path; the shell follows it through notification 100 (ChangeFolder).
#include "shell/win32/folder_tree_pane.h"

#include "shell/win32/shell_state.h"

FolderTree* MainFolderTree = nullptr;

HWND CreateFolderTreePane(HWND parent, int id, const char* startFolder) {
  MainFolderTree = createFolderTree(new FolderTree, AppInstance, parent, id, nullptr, startFolder);
  return FolderTreePaneWindow();
}

HWND FolderTreePaneWindow() { return folderTreeWindow(MainFolderTree); }

bool FolderTreePaneExists() { return MainFolderTree != nullptr; }

void RefreshFolderTreePane() {
  if (MainFolderTree) refreshFolderTree(MainFolderTree);
}

void RelabelFolderTreePane() {
  if (MainFolderTree) relabelFolderTree(MainFolderTree);
}

void FolderTreePaneMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (MainFolderTree) folderTreeMessage(MainFolderTree, window, message, wParam, lParam);
}

const char* FolderTreeItemFolder(LPARAM item) {
  const TreeItem* treeItem = reinterpret_cast<const TreeItem*>(item);
  return treeItem ? treeItem->key : nullptr;
}

void DestroyFolderTreePane() {
  if (!MainFolderTree) return;
  destroyFolderTree(MainFolderTree);
  delete MainFolderTree;
  MainFolderTree = nullptr;
}
