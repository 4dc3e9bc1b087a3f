// The folder tree: the root, the drives (GetLogicalDrives, their types and the shell's display
// names) and their folders, found with FindFirstFile. Every expansion makes the control notify
// at once; an expansion made by a listing that is still running is listed by that listing, so
// the notification is passed on but lists nothing a second time.
#include "foldertree/win32/folder_tree.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>

#include "foldertree/folder_rules.h"
#include "resources/text_ids.h"
#include "uikit/texts.h"

namespace {

const COLORREF ItemTextColour = RGB(0, 0, 0);

// Runs a listing with the control's redrawing off; the outermost one puts redrawing back as it
// found it and, when that is on, draws the tree once.
struct ListingScope {
  FolderTree* tree;
  explicit ListingScope(FolderTree* t) : tree(t) {
    // Listings nest, since addSubFolders calls itself and also runs inside refreshFolderTree. Only
    // the step from 0 to 1 saves the redraw state; an inner scope would save the "off" set by the
    // outer one.
    if (tree->listing++ == 0) {
      tree->redrawBefore = tree->viewer->redraw;
      setTreeRedraw(tree->viewer, false);
    }
  }
  ~ListingScope() {
    if (--tree->listing == 0) {
      setTreeRedraw(tree->viewer, tree->redrawBefore);
      redrawTree(tree->viewer);
    }
  }
};

void insertDrive(FolderTree* tree, TreeItem* root, int number) {
  // Number 2 gives "C:\". The buffer has the full size because addSubFolders appends folder names
  // to it in place.
  char path[FolderTreePathSize] = {static_cast<char>('A' + number), ':', '\\', 0};
  const int32_t image = driveImage(GetDriveTypeA(path));
  // Cleared first, so if the shell supplies no name the string is empty and the path serves as the
  // name below.
  SHFILEINFOA info = {};
  SHGetFileInfoA(path, 0, &info, sizeof info, SHGFI_DISPLAYNAME);
  // A drive without a volume label is named " (C:)" by some shells: the spaces go.
  char* name = info.szDisplayName;
  while (*name == ' ') ++name;
  for (size_t n = std::strlen(name); n && name[n - 1] == ' ';) name[--n] = 0;
  if (!*name) name = path;
  TreeItem* drive = insertTreeItem(tree->viewer, root, path, name, image, image, ItemTextColour, true, true, number,
                                   false);
  // addSubFolders returns false for a drive whose letter differs from the current path's, so such
  // a drive is neither read nor expanded here.
  if (drive && addSubFolders(tree, path, tree->currentPath, drive, false)) expandTreeItem(tree->viewer, drive, true);
}

}  // namespace

FolderTree* createFolderTree(FolderTree* tree, HINSTANCE instance, HWND parent, int id, const RECT* rectangle,
                             const char* initialPath) {
  *tree = FolderTree{};
  tree->parent = parent;
  tree->id = id;
  tree->instance = instance;
  if (initialPath) {
    std::snprintf(tree->currentPath, sizeof tree->currentPath, "%s", initialPath);
  } else {
    GetCurrentDirectoryA(FolderTreePathSize - 1, tree->currentPath);
  }
  // The closing backslash lets addSubFolders recognise the last folder as on the target. It
  // compares paths that end in a backslash: "C:\Work\" has 8 characters, and a target "C:\Work"
  // would differ at the eighth, leaving the sub-folders of Work without a probe. The size test
  // keeps room for the backslash and the terminator.
  size_t n = std::strlen(tree->currentPath);
  if (n && tree->currentPath[n - 1] != '\\' && n + 1 < sizeof tree->currentPath) {
    tree->currentPath[n] = '\\';
    tree->currentPath[n + 1] = 0;
  }
  RECT r = rectangle ? *rectangle : RECT{0, 0, 1, 1};
  tree->viewer = createTreeViewer(new TreeViewer, instance, parent, id, r.left, r.top, r.right - r.left,
                                  r.bottom - r.top, WS_EX_CLIENTEDGE, 1250);
  // Without a window the viewer is dropped, and the other functions take the null pointer as the
  // sign that there is no tree.
  if (!tree->viewer->window) {
    delete tree->viewer;
    tree->viewer = nullptr;
  }
  tree->images = ImageList_LoadImageA(instance, "TreeImage", TreeImageSize, 0, CLR_DEFAULT, IMAGE_BITMAP,
                                      LR_CREATEDIBSECTION | LR_DEFAULTSIZE);
  if (tree->viewer) {
    setTreeImageList(tree->viewer, tree->images);
    refreshFolderTree(tree);
    showTreeViewer(tree->viewer, true);
  }
  return tree;
}

void destroyFolderTree(FolderTree* tree) {
  // The control goes first because it draws with the image list. Cleared pointers make a second
  // call do nothing.
  if (tree->viewer) {
    destroyTreeViewer(tree->viewer);
    delete tree->viewer;
    tree->viewer = nullptr;
  }
  if (tree->images) ImageList_Destroy(tree->images);
  tree->images = nullptr;
}

HWND folderTreeWindow(const FolderTree* tree) { return tree && tree->viewer ? tree->viewer->window : nullptr; }

bool refreshFolderTree(FolderTree* tree) {
  if (!tree->viewer) return false;
  {
    // The block ends the scope before the selection below, so redrawing is back in its former
    // state by then.
    ListingScope scope(tree);
    deleteTreeChildren(tree->viewer, nullptr);
    TreeItem* root = insertTreeItem(tree->viewer, nullptr, nullptr, LoadText(TextComputer), TreeImageComputer,
                                    TreeImageComputer, ItemTextColour, true, true, 0, false);
    const DWORD drives = GetLogicalDrives();
    // Keeps Windows from showing an error box for a drive without a medium while the drives are
    // read; the former mode is put back after the loop.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    for (int bit = 0; bit < 32 && root; ++bit) {
      // Bit 0 stands for A:, so a mask of 5 inserts A: and C:.
      if (drives & (1u << bit)) insertDrive(tree, root, bit);
    }
    SetErrorMode(oldMode);
  }
  char key[FolderTreePathSize];
  // Folder keys carry no trailing backslash but drive keys do, so "C:\Work\" is looked up as
  // "C:\Work" and "C:\" as it is. If no item has the key, nothing is selected.
  folderTargetKey(tree->currentPath, key, sizeof key);
  if (TreeItem* item = findTreeItemByKey(tree->viewer, nullptr, key)) selectTreeItem(tree->viewer, item);
  return true;
}

bool relabelFolderTree(FolderTree* tree) {
  if (tree->viewer && tree->viewer->top) setTreeItemText(tree->viewer, tree->viewer->top, LoadText(TextComputer), true);
  return true;
}

bool addSubFolders(FolderTree* tree, char* path, const char* target, TreeItem* parent, bool checkOnly) {
  if (!path || !path[0]) return false;
  if (target && sameLeadingPath(path, target, 1) == false) return false;
  size_t n = std::strlen(path);
  // The added backslash is still in the buffer on return; a calling listing cuts the path back to
  // its own length after each child.
  if (path[n - 1] != '\\') {
    if (n + 1 >= FolderTreePathSize) return false;
    path[n++] = '\\';
    path[n] = 0;
  }
  // The comparison includes the backslash, so "C:\Work\" is not taken for the start of
  // "C:\Workshop\".
  const bool onTarget = target && sameLeadingPath(target, path, n);
  // "*.*" and its terminator take four bytes from position n on.
  if (n + 3 >= FolderTreePathSize) return false;
  std::memcpy(path + n, "*.*", 4);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path, &found);
  // The pattern is needed only to start the search; cutting it off leaves the folder prefix to
  // which each name is appended.
  path[n] = 0;
  if (search != INVALID_HANDLE_VALUE) {
    ListingScope scope(tree);
    do {
      if (!isListedFolder(found.dwFileAttributes, found.cFileName)) continue;
      if (checkOnly) {
        setItemButton(parent);
        break;
      }
      const size_t nameLength = std::strlen(found.cFileName);
      // A name that does not fit with its terminator is skipped and the search goes on.
      if (n + nameLength >= FolderTreePathSize) continue;
      std::memcpy(path + n, found.cFileName, nameLength + 1);
      const bool childOnTarget = target && sameLeadingPath(target, path, n + nameLength);
      TreeItem* child = insertTreeItem(tree->viewer, parent, path, found.cFileName, TreeImageFolder,
                                       TreeImageOpenFolder, ItemTextColour, false, true, 0, false);
      // With no target, as when the user opens a folder, `childOnTarget` is false and each child
      // is only probed for its button, which keeps the reading to one level below the new items.
      if (child && (onTarget || !target)) {
        if (childOnTarget) expandTreeItem(tree->viewer, child, true);
        addSubFolders(tree, path, target, child, !childOnTarget);
      }
      path[n] = 0;
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  path[n] = 0;
  // True says that the path was accepted, not that folders were found: a failed search ends here
  // too.
  return true;
}

LRESULT folderTreeMessage(FolderTree* tree, HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COMMAND || LOWORD(wParam) != tree->id || !tree->viewer) return 0;
  TreeItem* item = reinterpret_cast<TreeItem*>(lParam);
  if (!item) return 0;
  switch (HIWORD(wParam)) {
    case TreeItemExpanded:
      // An expansion made inside a listing is listed by that listing right after it.
      if (item->key && tree->listing == 0) {
        char path[FolderTreePathSize];
        std::snprintf(path, sizeof path, "%s", item->key);
        addSubFolders(tree, path, nullptr, item, false);
      }
      break;
    case TreeSelectionChanged:
      // Selecting the root leaves the current path as it was.
      if (item->key) std::snprintf(tree->currentPath, sizeof tree->currentPath, "%s", item->key);
      break;
  }
  return 0;
}
