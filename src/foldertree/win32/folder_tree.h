// The folder tree of the main window: the computer, its drives and their folders in a TreeViewer,
// loaded only as far as needed: opened along the current path when built, listed further when
// the user opens a folder. The selected folder becomes the current path.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "foldertree/win32/tree_viewer.h"

enum : int { FolderTreePathSize = 1024 };

// One folder tree.
struct FolderTree {
  // Set at creation
  HWND parent;
  int id;               // control id of the TreeViewer
  HINSTANCE instance;   // holds the "TreeImage" bitmap and the texts
  HIMAGELIST images;    // the nine pictures of "TreeImage"; owned
  TreeViewer* viewer;   // owned; null when the window could not be made
  // State
  char currentPath[FolderTreePathSize];  // the folder selected last, with a trailing backslash
                                         // when it came from the settings or the process
  int listing;          // depth of the listings running now (see folderTreeMessage)
  bool redrawBefore;    // the control's redrawing when the outermost listing began
};

// Fills the record, creates the TreeViewer (the rectangle, or 1 x 1 at the origin; client edge;
// code page 1250), loads the pictures, builds the tree opened on `initialPath` (or the process's
// current directory) and shows it. Returns the record.
FolderTree* createFolderTree(FolderTree* tree, HINSTANCE instance, HWND parent, int id, const RECT* rectangle,
                             const char* initialPath);
// Destroys the TreeViewer, then the image list. The record stays the caller's.
void destroyFolderTree(FolderTree* tree);
HWND folderTreeWindow(const FolderTree* tree);
// Rebuilds the whole tree: the root "Computer", every logical drive with its type's picture and
// display name, opened along the current path, whose item is then selected without notifying.
// False without a TreeViewer.
bool refreshFolderTree(FolderTree* tree);
// Renews the root's text in the current language (after a change of language). True.
bool relabelFolderTree(FolderTree* tree);
// Lists the sub-folders of `path` (a buffer of FolderTreePathSize, extended while this runs and
// restored before it returns) under `parent`. With `target`, folders on the way to it are
// opened and listed in turn, every other one only probed for a first sub-folder. With
// `checkOnly`, the first visible sub-folder gives `parent` its button and ends the search.
// False for an empty path or one on another drive than the target.
bool addSubFolders(FolderTree* tree, char* path, const char* target, TreeItem* parent, bool checkOnly);
// The folder tree's part of every message of the main window: an opened item is listed, a
// selected item becomes the current path. 0.
LRESULT folderTreeMessage(FolderTree* tree, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
