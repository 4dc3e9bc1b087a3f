// Placeholder pane of the main window: an empty child window for the folder tree, so that the
// layout and the settings work before the tree exists. It draws only the button face.
#include "shell/win32/pane_placeholders.h"

#include "shell/win32/shell_state.h"

namespace {

HWND folderTree = nullptr;

HWND emptyChild(HWND parent, int id, DWORD exStyle) {
  return CreateWindowExA(exStyle, "STATIC", "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), AppInstance, nullptr);
}

}  // namespace

HWND CreateFolderTreePane(HWND parent, int id, const char*) {
  folderTree = emptyChild(parent, id, WS_EX_CLIENTEDGE);
  return folderTree;
}
HWND FolderTreePaneWindow() { return folderTree; }
bool FolderTreePaneExists() { return folderTree != nullptr; }
void RefreshFolderTreePane() {}
void FolderTreePaneMessage(HWND, UINT, WPARAM, LPARAM) {}
const char* FolderTreeItemFolder(LPARAM) { return nullptr; }
void DestroyFolderTreePane() {
  if (folderTree) DestroyWindow(folderTree);
  folderTree = nullptr;
}
