// The tree control's record, window class and procedure, and the item functions its users call:
// insertion with the key rule and sorted linking, deletion, selection, expansion, scrolling an
// item into view. Drawing is in tree_paint.cpp, mouse and keys in tree_input.cpp.
#include "foldertree/win32/tree_viewer.h"

namespace {

// Keeps a tree of items in a caller-owned record and ties it to a child window through the
// window's extra slot 0. Window messages come in through the procedure, which finds the record in
// that slot and hands it to the matching handler; callers use the item functions on the record
// directly. Both ways change the same list, selection and scroll state. Most item changes then
// repaint at once through redrawTree, and expansion and collapse are also reported to the parent.
// The slot is filled last at creation and emptied first at destruction, so handlers see only a
// finished record.
const char TreeViewerClass[] = "TreeViewer";
const DWORD TreeViewerStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP;
const COLORREF SelectionColour = RGB(0, 0, 192);

TreeViewer* treeOf(HWND window) { return reinterpret_cast<TreeViewer*>(GetWindowLongPtrA(window, 0)); }

HFONT makeFont(int weight, BYTE charset) {
  return CreateFontA(12, 0, 1, 0, weight, FALSE, FALSE, FALSE, charset, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                     PROOF_QUALITY, DEFAULT_PITCH, "Helv");
}

// The two -1 arguments change only the page sizes, since a resize leaves the content size as it
// was.
void onSize(TreeViewer* tree) {
  GetClientRect(tree->window, &tree->client);
  updateTreeScrollBars(tree, -1, -1);
}

// Unlike redrawTree, this path ignores the redraw flag, so areas the system invalidates are
// painted even while repainting is switched off.
void onPaint(TreeViewer* tree) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(tree->window, &ps);
  paintTree(tree, dc);
  EndPaint(tree->window, &ps);
}

void onFocus(TreeViewer* tree, bool focused) {
  tree->focused = focused;
  if (tree->selected) redrawTreeItem(tree, tree->selected);
}

LRESULT dialogCode(HWND window, WPARAM wParam, LPARAM lParam) {
  const MSG* message = reinterpret_cast<const MSG*>(lParam);
  // lParam is null when the dialog manager asks in general rather than about one message. Tab,
  // Enter and Escape get the default answer so that they keep working in a dialog; other keys,
  // arrows included, are claimed for the tree.
  if (message && message->message == WM_KEYDOWN &&
      (message->wParam == VK_TAB || message->wParam == VK_RETURN || message->wParam == VK_ESCAPE)) {
    return DefWindowProcA(window, WM_GETDLGCODE, wParam, lParam);
  }
  return DLGC_WANTALLKEYS;
}

LRESULT CALLBACK treeViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TreeViewer* tree = treeOf(window);
  // Covers messages sent while CreateWindowExA runs and those sent during destruction, when the
  // slot holds zero.
  if (!tree) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      onPaint(tree);
      break;
    case WM_SIZE:
      onSize(tree);
      break;
    case WM_GETDLGCODE:
      return dialogCode(window, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      onFocus(tree, message == WM_SETFOCUS);
      break;
    case WM_TIMER:
      if (wParam == TreeTimerId) onTreeTimer(tree);
      break;
    case WM_LBUTTONDOWN:
      onTreeButtonDown(tree, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      break;
    case WM_LBUTTONDBLCLK:
      onTreeDoubleClick(tree, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      break;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      SetFocus(window);
      break;
    case WM_MOUSEWHEEL:
      // The wheel delta is signed: a high word of 0xFF88 must become -120, not 65416.
      onTreeWheel(tree, static_cast<short>(HIWORD(wParam)));
      break;
    case WM_HSCROLL:
    case WM_VSCROLL:
      onTreeScroll(tree, message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
      break;
    case WM_KEYDOWN:
      onTreeKeyDown(tree, wParam);
      break;
  }
  // Handled messages also get default processing; only the dialog code query returns its own
  // answer.
  return DefWindowProcA(window, message, wParam, lParam);
}

void registerTreeViewerClass(HINSTANCE instance) {
  WNDCLASSA wc = {};
  // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK.
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = treeViewerProc;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = TreeViewerClass;
  RegisterClassA(&wc);
}

}  // namespace

TreeViewer* createTreeViewer(TreeViewer* tree, HINSTANCE instance, HWND parent, int id, int x, int y, int width,
                             int height, DWORD extendedStyle, UINT codePage) {
  *tree = TreeViewer{};
  tree->instance = instance;
  tree->parent = parent;
  tree->id = id;
  tree->redraw = true;
  tree->clock = GetTickCount;
  // INT32_MIN marks that no difference has been given to the scroll bars yet.
  tree->lastHorizontalDifference = tree->lastVerticalDifference = INT32_MIN;
  registerTreeViewerClass(instance);
  tree->window = CreateWindowExA(extendedStyle, TreeViewerClass, nullptr, TreeViewerStyle, x, y, width, height, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  if (!tree->window) return tree;
  SetTimer(tree->window, TreeTimerId, TreeTimerMs, nullptr);
  // Code page 0 is replaced by the system's ANSI code page before the comparison with 1250.
  const BYTE charset = (codePage ? codePage : GetACP()) == 1250 ? EASTEUROPE_CHARSET : ANSI_CHARSET;
  tree->font = makeFont(FW_NORMAL, charset);
  tree->boldFont = makeFont(FW_BOLD, charset);
  tree->background = GetSysColor(COLOR_WINDOW);
  tree->backgroundBrush = CreateSolidBrush(tree->background);
  tree->selectionBrush = CreateSolidBrush(SelectionColour);
  tree->textColour = RGB(0, 0, 0);
  GetClientRect(tree->window, &tree->client);
  updateTreeScrollBars(tree, 0, 0);
  SetWindowLongPtrA(tree->window, 0, reinterpret_cast<LONG_PTR>(tree));
  return tree;
}

void destroyTreeViewer(TreeViewer* tree) {
  if (tree->window) {
    KillTimer(tree->window, TreeTimerId);
    // Cleared before DestroyWindow, so that the messages it sends no longer reach the record.
    SetWindowLongPtrA(tree->window, 0, 0);
    DestroyWindow(tree->window);
    tree->window = nullptr;
  }
  HGDIOBJ objects[] = {tree->backgroundBrush, tree->selectionBrush, tree->font, tree->boldFont};
  for (HGDIOBJ object : objects) {
    if (object) DeleteObject(object);
  }
  tree->backgroundBrush = tree->selectionBrush = nullptr;
  tree->font = tree->boldFont = nullptr;
  // The window is already null here, so the deletions free the items without drawing.
  deleteTreeChildren(tree, nullptr);
}

// The result tells whether the window was visible before the call, not whether the call succeeded.
bool showTreeViewer(TreeViewer* tree, bool show) { return ShowWindow(tree->window, show ? SW_SHOW : SW_HIDE) != 0; }

HWND treeViewerWindow(const TreeViewer* tree) { return tree ? tree->window : nullptr; }

void setTreeRedraw(TreeViewer* tree, bool on) { tree->redraw = on; }

void setTreeImageList(TreeViewer* tree, HIMAGELIST images) {
  // Setting the same list again must not destroy it; passing null destroys the old list and leaves
  // none.
  if (tree->images && tree->images != images) ImageList_Destroy(tree->images);
  tree->images = images;
}

TreeItem* insertTreeItem(TreeViewer* tree, TreeItem* parent, const char* key, const char* text, int32_t image,
                         int32_t selectedImage, int32_t textColour, bool button, bool sorted, int32_t sortValue,
                         bool bold) {
  // For an existing key the image, colour, button, sort value and bold arguments are ignored.
  if (TreeItem* existing = findItemByKey(tree->top, parent, key)) {
    setTreeItemText(tree, existing, text, sorted);
    return existing;
  }
  TreeItem* item = newTreeItem(parent, key, text);
  if (!item) return nullptr;
  if (parent) parent->button = true;
  item->image = image;
  item->selectedImage = selectedImage;
  item->textColour = textColour;
  item->button = button;
  // Top-level items start open, nested ones closed.
  item->expanded = !parent;
  item->sortValue = sortValue;
  item->bold = bold;
  // Linked only after the fields are filled, so sorted linking sees the final sort value.
  linkTreeItem(&tree->top, item, sorted);
  redrawTree(tree);
  return item;
}

bool setTreeItemText(TreeViewer* tree, TreeItem* item, const char* text, bool resort) {
  if (!item || !replaceTreeItemText(item, text)) return false;
  if (resort) {
    // The item is taken out and linked again because its new text may belong elsewhere in the
    // order.
    unlinkTreeItem(&tree->top, item);
    linkTreeItem(&tree->top, item, true);
    redrawTree(tree);
  } else {
    redrawTreeItem(tree, item);
  }
  return true;
}

bool deleteTreeItem(TreeViewer* tree, TreeItem* item) {
  if (!item) return false;
  // Cleared before the item is freed, or the selection would point to released memory. The parent
  // is not notified.
  if (tree->selected == item || treeItemWithin(tree->selected, item)) tree->selected = nullptr;
  unlinkTreeItem(&tree->top, item);
  freeTreeItem(item);
  redrawTree(tree);
  return true;
}

bool deleteTreeChildren(TreeViewer* tree, TreeItem* item) {
  // The flag is saved and restored, so many deletions cause one repaint, or none if the caller had
  // switched it off.
  const bool redraw = tree->redraw;
  tree->redraw = false;
  while (TreeItem* child = item ? item->firstChild : tree->top) deleteTreeItem(tree, child);
  tree->redraw = redraw;
  redrawTree(tree);
  return true;
}

bool setItemButton(TreeItem* item) {
  if (!item) return false;
  item->button = true;
  return true;
}

TreeItem* findTreeItemByKey(TreeViewer* tree, TreeItem* start, const char* key) {
  return findItemByKey(tree->top, start, key);
}

TreeItem* findTreeItemByText(TreeViewer* tree, TreeItem* start, const char* text, bool exact) {
  return findItemByText(tree->top, start, text, exact);
}

void selectTreeItem(TreeViewer* tree, TreeItem* item) {
  // Selecting the current item again does nothing, so it is not scrolled into view either.
  if (!item || item == tree->selected) return;
  TreeItem* old = tree->selected;
  tree->selected = item;
  if (old) redrawTreeItem(tree, old);
  redrawTreeItem(tree, item);
  // Outermost first, so that every opened folder is listed before its children open.
  for (;;) {
    // Walking upwards, the last closed ancestor found is the outermost. With A and C closed in A >
    // B > C > item, the first pass opens A, the second C, and the third ends the loop. Each
    // opening sends TreeItemExpanded to the parent.
    TreeItem* closed = nullptr;
    for (TreeItem* p = item->parent; p; p = p->parent) {
      if (!p->expanded) closed = p;
    }
    if (!closed) break;
    expandTreeItem(tree, closed, true);
  }
  ensureTreeItemVisible(tree, item);
}

void expandTreeItem(TreeViewer* tree, TreeItem* item, bool expand) {
  if (!item) return;
  item->expanded = expand;
  if (item->button) {
    // The selection must not stay on a row that collapsing hides. TreeSelectionChanged therefore
    // goes out before TreeItemCollapsed.
    if (!expand && treeItemWithin(tree->selected, item)) {
      tree->selected = item;
      notifyTreeParent(tree, TreeSelectionChanged, item);
    }
    redrawTree(tree);
  }
  notifyTreeParent(tree, expand ? TreeItemExpanded : TreeItemCollapsed, item);
}

void ensureTreeItemVisible(TreeViewer* tree, TreeItem* item) {
  // The rows as the next drawing pass will lay them out; the scroll range follows them first,
  // so that a folder just opened can be scrolled to before it has been drawn.
  int32_t row = -1, rows = 0;
  for (TreeItem* i = tree->top; i; i = nextVisibleItem(i), ++rows) {
    if (i == item) row = rows;
  }
  // An item under a closed ancestor has no row, so there is nothing to scroll to.
  if (row < 0) return;
  updateTreeScrollBars(tree, tree->contentWidth, rows * TreeRowHeight);
  // Read after the scroll bar update, which may change the offset. With a client height of 100,
  // last is first + 85 / 16 = first + 5. If first is 2 and row is 9, last is 7 and the new first
  // row is 2 + 9 - 7 = 4, which puts row 9 at the bottom.
  const int32_t first = tree->scrollY / TreeRowHeight;
  const int32_t last = first + (tree->client.bottom - tree->client.top - 15) / TreeRowHeight;
  if (row < first) {
    scrollTreeTo(tree, SB_VERT, row);
  } else if (row > last) {
    scrollTreeTo(tree, SB_VERT, first + row - last);
  }
}

void redrawTree(TreeViewer* tree) {
  // A hidden window draws nothing now; showing it paints it whole.
  if (!tree->redraw || !tree->window || !IsWindowVisible(tree->window)) return;
  HDC dc = GetDC(tree->window);
  paintTree(tree, dc);
  ReleaseDC(tree->window, dc);
}

void notifyTreeParent(TreeViewer* tree, WORD code, TreeItem* item) {
  // SendMessageA returns only after the parent has handled the notification. lParam carries the
  // item, where ordinary controls pass their window handle.
  SendMessageA(tree->parent, WM_COMMAND, MAKEWPARAM(tree->id, code), reinterpret_cast<LPARAM>(item));
}
