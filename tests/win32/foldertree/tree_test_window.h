// A parent window for the tree tests: records every notification of the tree control, passes
// each to a folder tree when one is attached, and reads pixels back from the screen.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "foldertree/win32/folder_tree.h"

struct TreeNotice {
  WORD code;
  TreeItem* item;
};

class TreeTestWindow {
 public:
  TreeTestWindow();   // a visible 400 x 500 top-level window at (10, 10)
  ~TreeTestWindow();
  HWND window() const { return window_; }
  std::vector<TreeNotice> notices;
  FolderTree* folders = nullptr;  // gets every message after it is recorded
  std::vector<TreeNotice> take(WORD code);  // the recorded notices of `code`, removed from the list

 private:
  HWND window_;
};

// The colour of a pixel of `window`'s client area as the screen shows it.
COLORREF screenPixel(HWND window, int x, int y);
// A pixel a drawing test expects on the screen: `colour` at (x, y) of the client area, or any
// colour but that one when `differs`.
struct ScreenCheck {
  int x, y;
  COLORREF colour;
  const char* what = "";
  bool differs = false;
};
// Pumps messages until the screen shows every check (Wine hands a window's picture to the X
// screen lazily, at some later message check) or the hang bound passes; the failure lists each
// check that does not hold with the colour found.
testing::AssertionResult screenShows(HWND window, const std::vector<ScreenCheck>& checks);
// The texts of the visible items in display order, each indented by two spaces per depth.
std::string visibleOutline(TreeViewer* tree);
// The keys of an item's children, in order, joined with "|".
std::string childKeys(const TreeItem* item);
std::string childTexts(const TreeItem* item);
