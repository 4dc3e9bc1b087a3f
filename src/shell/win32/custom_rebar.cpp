// The pane container with splitters. Panes are siblings laid over the container, which lies at
// the bottom of the z-order and so receives the mouse only in the 4-pixel gaps between panes.
// A drag changes only the two panes next to the splitter; the last pane absorbs the rest later.
#include "shell/win32/custom_rebar.h"

#include <cstdlib>

namespace {

// Divides a rectangle among panes in a row or a column and lets the user drag the gaps between
// them. The state is one CustomRebar, whose address the container window keeps in its extra bytes
// so that rebarProc can find it. Each pane has a stored size; layoutRebar, the painting and the
// hit test all derive positions from these sizes in the same way and must stay in step. Mouse
// moves first find a splitter, a button press takes hold of it, and dragStep then shifts size
// between its two neighbours. The parent learns of placed panes through WM_COMMAND.
const char RebarClass[] = "CustomRebar";

int32_t extentOf(const CustomRebar* r) { return r->direction == RebarSideBySide ? r->width : r->height; }

// Panes are children of the container's parent, so the container's own x and y are added to the
// position.
void placePane(const CustomRebar* r, const RebarPane& pane, int32_t pos, int32_t s) {
  if (r->direction == RebarSideBySide) {
    MoveWindow(pane.window, r->x + pos, r->y, s, r->height, pane.repaint);
  } else {
    MoveWindow(pane.window, r->x, r->y + pos, r->width, s, pane.repaint);
  }
}

// lParam carries the pane id and not a control's window handle as is usual for WM_COMMAND. A sent
// notice is handled before this returns; a posted one waits until the parent next reads its queue.
void notifyParent(const CustomRebar* r, int32_t paneId, bool post) {
  WPARAM wParam = static_cast<WPARAM>(static_cast<uint16_t>(r->id));
  if (post) {
    PostMessageA(r->parent, WM_COMMAND, wParam, paneId);
  } else {
    SendMessageA(r->parent, WM_COMMAND, wParam, paneId);
  }
}

void showPaneWindows(const CustomRebar* r) {
  for (int32_t i = 0; i < r->paneCount; ++i) {
    ShowWindow(r->panes[i].window, r->shown && r->panes[i].shown ? SW_SHOW : SW_HIDE);
  }
}

// The pointer leads into the pane array and is valid only until addRebarPane reallocates it. With
// duplicate ids the first pane wins.
RebarPane* findPane(const CustomRebar* r, int32_t paneId) {
  for (int32_t i = 0; i < r->paneCount; ++i) {
    if (r->panes[i].id == paneId) return &r->panes[i];
  }
  return nullptr;
}

void paintOnWindow(CustomRebar* r) {
  HDC dc = GetDC(r->window);
  paintRebarSplitters(r, dc);
  ReleaseDC(r->window, dc);
}

// The pointer along the direction, capped at the parent's right or bottom client edge.
int32_t pointerAlong(const CustomRebar* r, LPARAM lParam) {
  // The signed cast matters during a drag: with the mouse captured, the pointer can be left of or
  // above the window, and -5 would otherwise read as 65531.
  int32_t p = r->direction == RebarSideBySide ? static_cast<int16_t>(LOWORD(lParam))
                                              : static_cast<int16_t>(HIWORD(lParam));
  RECT client;
  GetClientRect(r->parent, &client);
  int32_t edge = r->direction == RebarSideBySide ? client.right : client.bottom;
  return p > edge ? edge : p;
}

void dragStep(CustomRebar* r, int32_t p) {
  const int32_t k = r->dragIndex;
  RebarPane& before = r->panes[k - 1];
  RebarPane& after = r->panes[k];
  int32_t delta = p - r->lastPosition;
  // The pane before the splitter keeps its minimum plus 4 pixels. With size 100 and minimum 50, a
  // delta of -60 is corrected to 54 - 100 = -46, and p moves by 14 to match.
  if (delta < 0 && before.size + delta < before.minimum + RebarSplitterWidth) {
    int32_t corrected = before.minimum + RebarSplitterWidth - before.size;
    p += corrected - delta;
    delta = corrected;
  }
  // The same limit for the pane after it, tested on the delta already corrected above. With size
  // 120 and minimum 50, a delta of 80 becomes 66 and leaves 54.
  if (delta >= 0 && after.size - delta < after.minimum + RebarSplitterWidth) {
    int32_t corrected = after.size - RebarSplitterWidth - after.minimum;
    p += corrected - delta;
    delta = corrected;
  }
  const int32_t extent = extentOf(r);
  int32_t pos = 0;
  for (int32_t i = 0; i < r->paneCount; ++i) {
    RebarPane& pane = r->panes[i];
    if (i == k - 1) {
      pane.size += delta;
      int32_t s = pane.size;
      if (pos + s > extent - RebarSplitterWidth) {
        s = extent - RebarSplitterWidth - pos;
        pane.size = s;
      }
      placePane(r, pane, pos, s);
      // Sent, not posted, so the parent's own adjustments keep pace with the drag.
      notifyParent(r, pane.id, false);
    } else if (i == k) {
      pane.size -= delta;
      int32_t s = pane.size;
      if (pos + s > extent) s = extent - pos;
      placePane(r, pane, pos, s);
      notifyParent(r, pane.id, false);
    }
    if (pane.shown) pos += pane.size + RebarSplitterWidth;
  }
  // This is where the splitter stopped, not where the pointer is. The next delta therefore starts
  // from the splitter, which stays put until a pointer that overshot has come back to it.
  r->lastPosition = p;
  paintOnWindow(r);
}

void hoverTest(CustomRebar* r, int32_t p) {
  const int32_t extent = extentOf(r);
  r->hover = false;
  int32_t pos = 0;
  for (int32_t i = 0; i < r->paneCount; ++i) {
    const RebarPane& pane = r->panes[i];
    int32_t s = pane.size;
    // The same cut as in paintRebarSplitters, so that the sensitive strip lies on the drawn one.
    if (pos + s > extent - RebarSplitterWidth) s = extent - RebarSplitterWidth - pos;
    // Half open: a pane of size 200 at position 0 has its splitter at 200 to 203.
    if (pos + s <= p && p < pos + s + RebarSplitterWidth) {
      r->hover = true;
      r->hoverIndex = i + 1;
      break;
    }
    if (pane.shown) pos += pane.size + RebarSplitterWidth;
  }
  SetCursor(r->hover ? r->resizeCursor : r->arrowCursor);
}

void onMouseMove(CustomRebar* r, LPARAM lParam) {
  if (r->paneCount == 0) return;
  int32_t p = pointerAlong(r, lParam);
  // hoverTest also looks behind the last pane, so the index can equal paneCount. dragStep needs a
  // pane on both sides and must not be called then.
  if (r->dragging && r->dragIndex >= 1 && r->dragIndex < r->paneCount) {
    dragStep(r, p);
  } else {
    hoverTest(r, p);
  }
}

void onButtonDown(CustomRebar* r, LPARAM lParam) {
  // Relies on the mouse move that came before the press to have set hover and hoverIndex.
  if (!r->hover) return;
  r->lastPosition = r->direction == RebarSideBySide ? static_cast<int16_t>(LOWORD(lParam))
                                                    : static_cast<int16_t>(HIWORD(lParam));
  r->dragIndex = r->hoverIndex;
  // Without the capture the moves would go to a pane as soon as the pointer left the 4-pixel gap.
  SetCapture(r->window);
  r->dragging = true;
}

void onButtonUp(CustomRebar* r) {
  if (!r->dragging) return;
  r->dragging = false;
  ReleaseCapture();
}

LRESULT CALLBACK rebarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CustomRebar* r = reinterpret_cast<CustomRebar*>(GetWindowLongPtrA(window, 0));
  // The pointer is still null while CreateWindowExA runs, and null again once destroyRebar has
  // begun; those messages get default handling.
  if (!r || r->window != window) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_MOVE:
      r->x = static_cast<int16_t>(LOWORD(lParam));
      r->y = static_cast<int16_t>(HIWORD(lParam));
      layoutRebar(r);
      paintOnWindow(r);
      break;
    case WM_SIZE:
      r->width = LOWORD(lParam);
      r->height = HIWORD(lParam);
      layoutRebar(r);
      paintOnWindow(r);
      break;
    case WM_ERASEBKGND:
      // The class has no background brush, so the default handling that follows does not paint
      // over the splitters.
      paintRebarSplitters(r, reinterpret_cast<HDC>(wParam));
      break;
    case WM_SHOWWINDOW:
      r->shown = wParam != 0;
      // Windows hides children with their parent, but the panes are siblings and must be shown and
      // hidden here.
      showPaneWindows(r);
      break;
    case WM_SETCURSOR:
      SetCursor(r->hover ? r->resizeCursor : r->arrowCursor);
      return TRUE;
    case WM_MOUSEMOVE:
      onMouseMove(r, lParam);
      break;
    case WM_LBUTTONDOWN:
      onButtonDown(r, lParam);
      break;
    case WM_LBUTTONUP:
      onButtonUp(r);
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

// The caller owns `r` and must keep it at the same address while the window exists. Its old
// contents are overwritten, so a rebar in use has to go through destroyRebar first. The result is
// `r` even when the window could not be created; rebarWindow then gives null.
CustomRebar* createRebar(CustomRebar* r, HWND parent, HINSTANCE instance, int32_t id, int32_t x, int32_t y,
                         int32_t width, int32_t height, int32_t direction) {
  *r = CustomRebar{};
  r->parent = parent;
  r->instance = instance;
  r->id = id;
  r->x = x;
  r->y = y;
  r->width = width;
  r->height = height;
  r->direction = direction;
  r->arrowCursor = LoadCursorA(nullptr, IDC_ARROW);
  r->resizeCursor = LoadCursorA(nullptr, direction == RebarSideBySide ? IDC_SIZEWE : IDC_SIZENS);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = rebarProc;
  // Room for the pointer that SetWindowLongPtrA stores at offset 0.
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = instance;
  wc.lpszClassName = RebarClass;
  RegisterClassA(&wc);  // fails harmlessly when the class exists
  r->window = CreateWindowExA(0, RebarClass, "", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, x, y, width, height,
                              parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  if (r->window) SetWindowLongPtrA(r->window, 0, reinterpret_cast<LONG_PTR>(r));
  return r;
}

void destroyRebar(CustomRebar* r) {
  if (!r) return;
  if (r->window) {
    // Cut the link first, so that messages sent during destruction no longer reach the structure.
    // The pane windows and `r` itself remain the caller's.
    SetWindowLongPtrA(r->window, 0, 0);
    DestroyWindow(r->window);
    r->window = nullptr;
  }
  std::free(r->panes);
  r->panes = nullptr;
  r->paneCount = 0;
}

HWND rebarWindow(const CustomRebar* r) { return r ? r->window : nullptr; }

bool moveRebar(CustomRebar* r, int32_t x, int32_t y, int32_t width, int32_t height) {
  r->x = x;
  r->y = y;
  r->width = width;
  r->height = height;
  MoveWindow(r->window, x, y, width, height, FALSE);
  // MoveWindow brings no WM_MOVE or WM_SIZE when the rectangle is unchanged, so the layout is also
  // done directly.
  layoutRebar(r);
  return true;
}

bool showRebar(CustomRebar* r, bool show) {
  ShowWindow(r->window, show ? SW_SHOW : SW_HIDE);
  r->shown = show;
  showPaneWindows(r);
  return true;
}

bool addRebarPane(CustomRebar* r, HWND pane, int32_t paneId, int32_t size, int32_t minimum, bool repaint) {
  // When this fails the old array is still valid and the rebar stays as it was.
  void* grown = std::realloc(r->panes, sizeof(RebarPane) * static_cast<size_t>(r->paneCount + 1));
  if (!grown) return false;
  r->panes = static_cast<RebarPane*>(grown);
  int32_t pos = 0;
  for (int32_t i = 0; i < r->paneCount; ++i) {
    if (r->panes[i].shown) pos += r->panes[i].size + RebarSplitterWidth;
  }
  RebarPane& entry = r->panes[r->paneCount];
  // A pane starts hidden and takes no room until showRebarPane is called for it.
  entry = RebarPane{pane, size, minimum < 0 ? 0 : minimum, paneId, false, repaint};
  int32_t s = size;
  if (pos + s > extentOf(r)) s = extentOf(r) - pos;
  placePane(r, entry, pos, s);
  // Sent before paneCount grows, so rebarPaneSize still returns 0 for this id inside the parent's
  // handler.
  notifyParent(r, paneId, false);
  ShowWindow(pane, SW_HIDE);
  // Back to the bottom of the z-order, so that the container does not cover the panes.
  SetWindowPos(r->window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ++r->paneCount;
  return true;
}

bool showRebarPane(CustomRebar* r, int32_t paneId, bool show) {
  RebarPane* pane = findPane(r, paneId);
  if (!pane) return false;
  pane->shown = show;
  ShowWindow(pane->window, r->shown && show ? SW_SHOW : SW_HIDE);
  layoutRebar(r);
  return true;
}

// The stored size, which can differ from the size on screen: layoutRebar stretches or cuts a pane
// without changing it. An unknown id or a null rebar gives 0.
int32_t rebarPaneSize(const CustomRebar* r, int32_t paneId) {
  const RebarPane* pane = r ? findPane(r, paneId) : nullptr;
  return pane ? pane->size : 0;
}

bool layoutRebar(CustomRebar* r) {
  if (r->paneCount == 0) return true;
  int32_t last = -1;
  for (int32_t i = 0; i < r->paneCount; ++i) {
    if (r->panes[i].shown) last = i;
  }
  const int32_t extent = extentOf(r);
  int32_t pos = 0;
  for (int32_t i = 0; i < r->paneCount; ++i) {
    const RebarPane& pane = r->panes[i];
    if (!pane.shown) continue;
    int32_t s = pane.size;
    if (i < last && pos + s > extent - RebarSplitterWidth) s = extent - pos - RebarSplitterWidth;
    // The last shown pane takes what is left. With extent 600 and sizes 200 and 300, the first
    // covers 0 to 200 and the second 204 to 600, 396 pixels, while its stored size stays 300.
    if (i == last) s = extent - pos;
    placePane(r, pane, pos, s);
    notifyParent(r, pane.id, true);
    pos += pane.size + RebarSplitterWidth;
  }
  return true;
}

bool paintRebarSplitters(CustomRebar* r, HDC dc) {
  if (r->paneCount == 0) return false;
  const int32_t extent = extentOf(r);
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  bool anyShown = false;
  int32_t pos = 0;
  // The last pane of the array has no splitter behind it and is left out.
  for (int32_t i = 0; i + 1 < r->paneCount; ++i) {
    const RebarPane& pane = r->panes[i];
    if (!pane.shown) continue;
    anyShown = true;
    int32_t s = pane.size;
    if (pos + s > extent - RebarSplitterWidth) s = extent - RebarSplitterWidth - pos;
    // 32767 simply reaches past the far edge; drawing is clipped to the window.
    RECT gap = r->direction == RebarSideBySide ? RECT{pos + s, 0, pos + s + RebarSplitterWidth, 32767}
                                               : RECT{0, pos + s, 32767, pos + s + RebarSplitterWidth};
    FillRect(dc, &gap, face);
    pos += pane.size + RebarSplitterWidth;
  }
  // With no pane shown before the last one there is no gap to draw, so the whole container gets
  // the face colour.
  if (!anyShown) {
    RECT all = {0, 0, r->width, r->height};
    FillRect(dc, &all, face);
  }
  return true;
}
