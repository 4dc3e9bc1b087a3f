// Drawing of the tree control: rows of 16 pixels, 20 pixels of indent per level, the image at
// the indent, the text 18 pixels further, dotted lines and plus/minus boxes left of each item,
// and the scroll bars that follow the content size. A full pass draws into a memory bitmap and
// copies it in one step; rows outside the window are laid out and measured but not drawn.
#include <algorithm>
#include <cstring>

#include "foldertree/win32/tree_viewer.h"

namespace {

const COLORREF LineColour = RGB(0, 0, 0);
const COLORREF SelectedTextColour = RGB(255, 255, 255);

struct PaintPass {
  TreeViewer* tree;
  HDC dc;
  int32_t width, height;  // of the client area
  int32_t y;              // top of the next row, in window coordinates
};

int32_t clientWidth(const TreeViewer* tree) { return tree->client.right - tree->client.left; }
int32_t clientHeight(const TreeViewer* tree) { return tree->client.bottom - tree->client.top; }

void fill(HDC dc, HBRUSH brush, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (left >= right || top >= bottom) return;
  RECT r = {left, top, right, bottom};
  FillRect(dc, &r, brush);
}

// Measures the text once in the item's font: its width plus the padding, one row high.
void measureText(HDC dc, TreeItem* item) {
  if (item->textLeft != TreeNotLaidOut) return;
  SIZE size = {0, 0};
  GetTextExtentPoint32A(dc, item->text, static_cast<int>(std::strlen(item->text)), &size);
  item->textLeft = 0;
  item->textTop = 0;
  item->textRight = size.cx + TreeTextPadding;
  item->textBottom = TreeRowHeight;
}

// One item at (x, y) of the window: background from the indent on, image, text; the content
// size grows to hold it. `draw` false only lays it out (the row is outside the window).
void drawItem(TreeViewer* tree, HDC dc, TreeItem* item, int32_t x, int32_t y, int32_t width, bool draw) {
  if (item->row == TreeNotLaidOut) return;
  const bool selected = item == tree->selected;
  if (draw) {
    fill(dc, tree->backgroundBrush, x, y, width, y + TreeRowHeight);
    if (tree->images) {
      ImageList_DrawEx(tree->images, selected ? item->selectedImage : item->image, dc, x, y, TreeImageSize,
                       TreeImageSize, tree->background, CLR_NONE, ILD_TRANSPARENT);
    }
  }
  tree->contentHeight = std::max(tree->contentHeight, (item->row + 1) * TreeRowHeight);
  tree->contentWidth = std::max(tree->contentWidth, x + TreeImageSize);
  if (!item->text) return;
  HGDIOBJ oldFont = SelectObject(dc, item->bold ? tree->boldFont : tree->font);
  measureText(dc, item);
  RECT r = {x + TreeTextOffset + item->textLeft, y + item->textTop, x + TreeTextOffset + item->textRight,
            y + item->textBottom};
  if (draw) {
    if (selected) {
      FillRect(dc, &r, tree->selectionBrush);
      SetTextColor(dc, SelectedTextColour);
    } else {
      SetTextColor(dc, item->textColour == -1 ? tree->textColour : static_cast<COLORREF>(item->textColour));
    }
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, item->text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (selected && tree->focused) DrawFocusRect(dc, &r);
  }
  SelectObject(dc, oldFont);
  tree->contentWidth = std::max(tree->contentWidth, static_cast<int32_t>(r.right));
}

// The dotted lines towards the item and up to its previous sibling, and its plus/minus box.
void drawConnections(HDC dc, const TreeItem* item, int32_t x, int32_t y, int32_t stopAbove) {
  const int32_t cx = x - TreeLineLeft, cy = y + TreeLineMiddle, half = TreeButtonHalf;
  for (int32_t dx = cx; dx < x; dx += 2) SetPixel(dc, dx, cy, LineColour);
  for (int32_t dy = cy; dy > stopAbove; dy -= 2) SetPixel(dc, cx, dy, LineColour);
  if (!item->button) return;
  Rectangle(dc, cx - half, cy - half, cx + half + 1, cy + half + 1);
  MoveToEx(dc, cx - half + 2, cy, nullptr);  // the minus, two pixels inside the box
  LineTo(dc, cx + half - 1, cy);
  if (!item->expanded) {
    MoveToEx(dc, cx, cy - half + 2, nullptr);  // and the upright of the plus
    LineTo(dc, cx, cy + half - 1);
  }
}

void drawSiblings(PaintPass& pass, TreeItem* first) {
  TreeViewer* tree = pass.tree;
  int32_t stopAbove = pass.y;  // the first sibling's line stops at its own row's top
  for (TreeItem* item = first; item; item = item->next) {
    const int32_t y = pass.y;
    const int32_t x = item->depth * TreeIndent - tree->scrollX;
    item->row = (y + tree->scrollY) / TreeRowHeight;
    const bool onScreen = y + TreeRowHeight > 0 && y < pass.height;
    if (onScreen) fill(pass.dc, tree->backgroundBrush, 0, y, x, y + TreeRowHeight);
    drawItem(tree, pass.dc, item, x, y, pass.width, onScreen);
    // A line ending above this row is drawn with the rows it crosses: draw it whenever any
    // part of it can be on screen.
    if (y + TreeRowHeight > 0 && stopAbove < pass.height) drawConnections(pass.dc, item, x, y, stopAbove);
    stopAbove = y + (item->button ? 4 : 0) + 8;
    pass.y += TreeRowHeight;
    if (item->expanded && item->firstChild) drawSiblings(pass, item->firstChild);
  }
}

// Reads the scroll positions back into the offsets; true when one changed.
bool readScrollOffsets(TreeViewer* tree) {
  const int32_t x = GetScrollPos(tree->window, SB_HORZ);
  const int32_t y = GetScrollPos(tree->window, SB_VERT) * TreeRowHeight;
  const bool changed = x != tree->scrollX || y != tree->scrollY;
  tree->scrollX = x;
  tree->scrollY = y;
  return changed;
}

// Gives the scroll bars the pages and, when a content size is given and page minus content
// changed, the ranges; true when an offset read back changed.
bool setScrollBars(TreeViewer* tree, int32_t contentWidth, int32_t contentHeight) {
  if (!tree->window) return false;
  const int32_t pages[2] = {clientWidth(tree), (clientHeight(tree) + 15) / TreeRowHeight};
  const int32_t contents[2] = {contentWidth, contentHeight < 0 ? -1 : contentHeight / TreeRowHeight};
  int32_t* last[2] = {&tree->lastHorizontalDifference, &tree->lastVerticalDifference};
  bool changed = false;
  for (int b = 0; b < 2; ++b) {
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_PAGE;
    si.nPage = static_cast<UINT>(std::max<int32_t>(pages[b], 0));
    if (contents[b] >= 0) {
      if (pages[b] - contents[b] == *last[b]) continue;
      *last[b] = pages[b] - contents[b];
      si.fMask |= SIF_RANGE;
      si.nMin = 0;
      si.nMax = contents[b];
    }
    SetScrollInfo(tree->window, b == 0 ? SB_HORZ : SB_VERT, &si, TRUE);
    changed = readScrollOffsets(tree) || changed;
  }
  return changed;
}

// One pass over the whole tree; true when the scroll bars moved an offset (draw again).
bool drawPass(TreeViewer* tree, HDC dc, int32_t width, int32_t height) {
  tree->contentWidth = 0;
  tree->contentHeight = 0;
  PaintPass pass = {tree, dc, width, height, -tree->scrollY};
  if (!tree->top) {
    fill(dc, tree->backgroundBrush, 0, 0, width, height);
  } else {
    drawSiblings(pass, tree->top);
    fill(dc, tree->backgroundBrush, 0, pass.y, width, height);
  }
  tree->contentWidth += tree->scrollX;
  const int32_t x = tree->scrollX, y = tree->scrollY;
  setScrollBars(tree, tree->contentWidth, tree->contentHeight);
  return x != tree->scrollX || y != tree->scrollY;
}

int32_t rowOf(const TreeViewer* tree, const TreeItem* item) {
  int32_t row = 0;
  for (const TreeItem* i = tree->top; i; i = nextVisibleItem(const_cast<TreeItem*>(i)), ++row) {
    if (i == item) return row;
  }
  return -1;
}

}  // namespace

void paintTree(TreeViewer* tree, HDC dc) {
  const int32_t width = std::max<int32_t>(clientWidth(tree), 1), height = std::max<int32_t>(clientHeight(tree), 1);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  if (!memory || !bitmap) {
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    for (int i = 0; i < 2 && drawPass(tree, dc, width, height); ++i) {
    }
    return;
  }
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  for (int i = 0; i < 2 && drawPass(tree, memory, width, height); ++i) {
  }
  BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

void paintTreeItem(TreeViewer* tree, HDC dc, TreeItem* item) {
  const int32_t row = rowOf(tree, item);
  if (row < 0) return;
  item->row = row;
  const int32_t y = row * TreeRowHeight - tree->scrollY;
  if (y + TreeRowHeight <= 0 || y >= clientHeight(tree)) return;
  drawItem(tree, dc, item, item->depth * TreeIndent - tree->scrollX, y, clientWidth(tree), true);
}

void redrawTreeItem(TreeViewer* tree, TreeItem* item) {
  if (!tree->redraw || !tree->window || !IsWindowVisible(tree->window)) return;
  HDC dc = GetDC(tree->window);
  paintTreeItem(tree, dc, item);
  ReleaseDC(tree->window, dc);
}

void updateTreeScrollBars(TreeViewer* tree, int32_t contentWidth, int32_t contentHeight) {
  if (setScrollBars(tree, contentWidth, contentHeight)) redrawTree(tree);
}

void scrollTreeTo(TreeViewer* tree, int bar, int32_t position) {
  SCROLLINFO si = {};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  GetScrollInfo(tree->window, bar, &si);
  const int32_t highest = std::max<int32_t>(si.nMin, si.nMax - static_cast<int32_t>(si.nPage) + 1);
  position = std::min(std::max(position, static_cast<int32_t>(si.nMin)), highest);
  if (position == si.nPos) return;
  SetScrollPos(tree->window, bar, position, TRUE);
  readScrollOffsets(tree);
  redrawTree(tree);
}
