// Mouse, wheel, scroll bars, keys and the 50 ms timer of the tree control. A click notifies the
// new selection at once; keys move the selection and notify 200 ms after the last one, so that
// holding an arrow key over many folders lists only the folder it stops on.
#include "foldertree/win32/tree_viewer.h"

namespace {

// The visible item on content row `row`, or null.
TreeItem* itemAtRow(TreeViewer* tree, int32_t row) {
  if (row < 0) return nullptr;
  TreeItem* i = tree->top;
  for (int32_t r = 0; i && r < row; ++r) i = nextVisibleItem(i);
  return i;
}

// The item under a window point and the point in content coordinates.
TreeItem* itemAt(TreeViewer* tree, int x, int y, int32_t* cx, int32_t* cy) {
  *cx = x + tree->scrollX;
  *cy = y + tree->scrollY;
  return *cy < 0 ? nullptr : itemAtRow(tree, *cy / TreeRowHeight);
}

bool onButton(const TreeItem* item, int32_t row, int32_t cx, int32_t cy) {
  const int32_t indent = item->depth * TreeIndent;
  // The box and a margin of three pixels around it, within the row.
  const int32_t x = indent - TreeLineLeft, top = row * TreeRowHeight;
  return cx >= x - TreeButtonHalf - 3 && cx <= x + TreeButtonHalf + 3 && cy >= top + 1 && cy <= top + TreeRowHeight - 1;
}

bool onImageOrText(const TreeItem* item, int32_t row, int32_t cx, int32_t cy) {
  const int32_t indent = item->depth * TreeIndent, top = row * TreeRowHeight;
  if (cx >= indent && cx <= indent + TreeImageSize && cy >= top && cy < top + TreeRowHeight) return true;
  if (item->textLeft == TreeNotLaidOut) return false;
  const int32_t left = indent + TreeTextOffset + item->textLeft, right = indent + TreeTextOffset + item->textRight;
  return cx >= left && cx < right && cy >= top + item->textTop && cy < top + item->textBottom;
}

void toggle(TreeViewer* tree, TreeItem* item) { expandTreeItem(tree, item, !item->expanded); }

bool canOpen(const TreeItem* item) { return item->firstChild || item->button; }

// Keys that type no character: modifiers, locks and function keys neither extend nor restart
// the type-ahead (F1 asks for help, and a held Shift must not spoil the typed name).
bool typesNothing(WPARAM key) {
  switch (key) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
    case VK_LWIN: case VK_RWIN: case VK_APPS: case VK_PAUSE:
      return true;
  }
  return key >= VK_F1 && key <= VK_F24;
}

TreeItem* searchTypeAhead(TreeViewer* tree) {
  tree->typeAhead[tree->typeAheadLength] = 0;
  tree->typeAheadTime = tree->clock();
  return findTreeItemByText(tree, nullptr, tree->typeAhead, false);
}

TreeItem* stepDown(TreeItem* item, int32_t times) {
  for (int32_t i = 0; i < times; ++i) {
    TreeItem* next = nextVisibleItem(item);
    if (!next) break;
    item = next;
  }
  return item;
}

TreeItem* stepUp(TreeItem* item, int32_t times) {
  for (int32_t i = 0; i < times; ++i) {
    TreeItem* previous = previousVisibleItem(item);
    if (!previous) break;
    item = previous;
  }
  return item;
}

}  // namespace

// The timer's check of the keyboard's delays: the pending notification once 200 ms have passed
// since its key, the emptied buffer once a second has passed since the last typed key. The
// differences of the 32-bit clock stay right across its wrap.
void onTreeTimer(TreeViewer* tree) {
  const DWORD now = tree->clock();
  if (tree->notifyPending && now - tree->keyMoveTime >= static_cast<DWORD>(TreeKeyNotifyMs)) {
    tree->notifyPending = false;
    if (tree->selected) notifyTreeParent(tree, TreeSelectionChanged, tree->selected);
  }
  if (tree->typeAheadLength > 0 && now - tree->typeAheadTime >= static_cast<DWORD>(TreeTypeAheadMs)) {
    tree->typeAheadLength = 0;
    tree->typeAhead[0] = 0;
  }
}

void onTreeButtonDown(TreeViewer* tree, int x, int y) {
  SetFocus(tree->window);
  int32_t cx, cy;
  TreeItem* item = itemAt(tree, x, y, &cx, &cy);
  if (!item) return;
  if (onButton(item, cy / TreeRowHeight, cx, cy)) {
    toggle(tree, item);
    return;
  }
  selectTreeItem(tree, item);
  tree->notifyPending = false;
  notifyTreeParent(tree, TreeSelectionChanged, item);
}

void onTreeDoubleClick(TreeViewer* tree, int x, int y) {
  int32_t cx, cy;
  TreeItem* item = itemAt(tree, x, y, &cx, &cy);
  if (!item) return;
  const int32_t row = cy / TreeRowHeight;
  if (onButton(item, row, cx, cy) || onImageOrText(item, row, cx, cy)) toggle(tree, item);
}

void onTreeWheel(TreeViewer* tree, int delta) {
  scrollTreeTo(tree, SB_VERT, GetScrollPos(tree->window, SB_VERT) - 3 * delta / WHEEL_DELTA);
}

void onTreeScroll(TreeViewer* tree, int bar, int request, int thumb) {
  SCROLLINFO si = {};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  GetScrollInfo(tree->window, bar, &si);
  int32_t position = si.nPos;
  const int32_t page = static_cast<int32_t>(si.nPage);
  switch (request) {
    case SB_LINEUP: position -= 1; break;
    case SB_LINEDOWN: position += 1; break;
    case SB_PAGEUP: position -= page; break;
    case SB_PAGEDOWN: position += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: position = si.nTrackPos ? si.nTrackPos : thumb; break;
    default: return;
  }
  scrollTreeTo(tree, bar, position);
}

void onTreeKeyDown(TreeViewer* tree, WPARAM key) {
  TreeItem* from = tree->selected ? tree->selected : tree->top;
  if (!from) return;
  const int32_t page = (tree->client.bottom - tree->client.top - 15) / TreeRowHeight;
  TreeItem* to = from;
  switch (key) {
    case VK_LEFT:
      if (canOpen(from) && from->expanded) expandTreeItem(tree, from, false);
      return;
    case VK_RIGHT:
      if (canOpen(from) && !from->expanded) expandTreeItem(tree, from, true);
      return;
    case VK_HOME: to = tree->top; break;
    case VK_END: to = lastVisibleItem(tree->top); break;
    case VK_UP: to = stepUp(from, 1); break;
    case VK_PRIOR: to = stepUp(from, page); break;
    case VK_DOWN: to = stepDown(from, 1); break;
    case VK_NEXT: to = stepDown(from, page); break;
    case VK_BACK:
      if (tree->typeAheadLength > 0) --tree->typeAheadLength;
      to = searchTypeAhead(tree);
      break;
    default:
      if (typesNothing(key)) return;
      if (tree->typeAheadLength < TreeTypeAheadSize - 1) {
        tree->typeAhead[tree->typeAheadLength++] = static_cast<char>(key);
      }
      to = searchTypeAhead(tree);
      break;
  }
  if (!to || to == tree->selected) return;
  selectTreeItem(tree, to);
  ensureTreeItemVisible(tree, to);
  tree->notifyPending = true;
  tree->keyMoveTime = tree->clock();
}
