// The histogram window: smoothing and peaks of the four count arrays, the four framed panels of
// vertical bars, and a close that only hides. Counts of large photographs exceed what 256 times
// a count holds in 32 bits, so the scaled values saturate instead of wrapping.
#include "display/win32/histogram_window.h"

#include <cstring>

namespace {

// Turns four arrays of 256 counts into a small bar display. setHistogramData smooths each array
// into the pane, records its peak and invalidates the window; the WM_PAINT that follows reads only
// those stored numbers, so the caller's arrays may be gone by then. The window finds its pane
// through extra slot 0, which is filled after creation and cleared around destruction, and while
// it is null messages get default handling. createHistogramWindow must run before showing, titling
// or feeding data, since these use the handle it stores.
const char HistogramClass[] = "HistogramClass";
const DWORD HistogramStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
const DWORD HistogramExStyle =
    WS_EX_DLGMODALFRAME | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;
enum : WORD { NotifyClosed = 1 };
// With the base at row 68, a bar of 63 covers rows 68 up to 5 and stays clear of the frame line on
// row 3.
const int MaxBar = 63;
// Rectangle leaves out its right and bottom edges, so the frame lines fall on columns 3 and 260
// and on rows 3 and 69. Columns 4 to 259 remain inside, exactly one for each of the 256 bins.
const int PanelLeft = 3, PanelRight = 261, PanelTop = 3, PanelBottom = 70, BarBase = 68, FirstBarX = 4;
const COLORREF PanelColours[HistogramChannels] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(128, 128, 128)};

HistogramPane* paneOf(HWND window) { return reinterpret_cast<HistogramPane*>(GetWindowLongPtrA(window, 0)); }

// Converting a float outside the int32_t range is undefined, so both ends are tested first.
// 2147483648 is exact as a float while INT32_MAX is not, hence >= at the top; at the bottom
// -2147483648 still fits, hence <.
int32_t saturate(float v) {
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v < -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

void paintPanel(HDC dc, const HistogramPane* pane, int c, HPEN frame) {
  const int top = HistogramPanelHeight * c;
  SelectObject(dc, frame);
  // Rectangle also fills the inside with the context's current brush, which wipes the previous
  // bars; that is why setHistogramData can invalidate without erasing.
  Rectangle(dc, PanelLeft, top + PanelTop, PanelRight, top + PanelBottom);
  const int32_t peak = pane->peaks[c];
  // With a peak of 0, as before the first data, each bin would satisfy value >= peak and get a
  // full bar.
  if (peak <= 0) return;
  HPEN pen = CreatePen(PS_SOLID, 1, PanelColours[c]);
  SelectObject(dc, pen);
  for (int i = 0; i < HistogramBins; ++i) {
    int v = histogramBarHeight(pane->values[c][i], peak);
    MoveToEx(dc, FirstBarX + i, top + BarBase, nullptr);
    // LineTo omits its end point, so the extra 1 gives a height of 0 one visible pixel; a height
    // of 10 covers panel rows 68 to 58.
    LineTo(dc, FirstBarX + i, top + BarBase - v - 1);
  }
  // A pen must be out of the context before it is deleted, so the frame pen goes back in first.
  SelectObject(dc, frame);
  DeleteObject(pen);
}

void onPaint(HWND window, const HistogramPane* pane) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  HPEN frame = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ previous = SelectObject(dc, frame);
  for (int c = 0; c < HistogramChannels; ++c) paintPanel(dc, pane, c, frame);
  SelectObject(dc, previous);
  DeleteObject(frame);
  EndPaint(window, &ps);
}

// The window and pane stay intact, so showHistogramWindow can bring them back. The notice is
// posted, not sent, so the parent handles it after this procedure has returned.
void onClose(HistogramPane* pane) {
  pane->visible = false;
  ShowWindow(pane->window, SW_HIDE);
  PostMessageA(pane->parent, WM_COMMAND, MAKEWPARAM(pane->id, NotifyClosed), 0);
}

// Runs when something other than destroyHistogramWindow destroys the window, as that function
// empties slot 0 beforehand. It cuts the link in both directions but leaves the brush and the
// class to destroyHistogramWindow.
void onDestroy(HWND window, HistogramPane* pane) {
  pane->window = nullptr;
  SetWindowLongPtrA(window, 0, 0);
}

LRESULT CALLBACK histogramProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HistogramPane* pane = paneOf(window);
  if (!pane) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT:
      onPaint(window, pane);
      return 0;
    case WM_CLOSE:
      onClose(pane);
      return 0;
    case WM_DESTROY:
      onDestroy(window, pane);
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void registerHistogramClass(const HistogramPane* pane) {
  WNDCLASSA wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = histogramProc;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = pane->instance;
  wc.hIcon = LoadIconA(pane->instance, "AppIcon");
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = pane->background;
  wc.lpszClassName = HistogramClass;
  RegisterClassA(&wc);
}

}  // namespace

// A forward and a backward running average cancel each other's sideways shift. A lone count of 8
// in the middle becomes about 2.67 in its own bin and 1.33 on either side, stored as 682 and 341.
int32_t smoothHistogram(const int32_t* counts, int32_t* values) {
  float f[HistogramBins];
  f[0] = static_cast<float>(counts[0]);
  for (int i = 1; i < HistogramBins; ++i) f[i] = 0.5f * static_cast<float>(counts[i]) + 0.5f * f[i - 1];
  f[HistogramBins - 1] = static_cast<float>(counts[HistogramBins - 1]);
  for (int i = HistogramBins - 2; i >= 0; --i) f[i] = 0.5f * f[i] + 0.5f * f[i + 1];
  int32_t peak = 0;
  for (int i = 0; i < HistogramBins; ++i) {
    // Smoothed counts from 8388608 up reach 2^31 when multiplied by 256 and are stored as
    // INT32_MAX.
    values[i] = saturate(256.0f * f[i]);
    if (i >= 2 && i <= HistogramBins - 3 && values[i] > peak) peak = values[i];
  }
  return peak;
}

int histogramBarHeight(int32_t value, int32_t peak) {
  // At or above the peak the bar is full; below it 64 value / peak stays under 64 and cannot
  // overflow MulDiv (which answers -1, no bar at all, when it does).
  if (value >= peak) return MaxBar;
  // MulDiv rounds to nearest, so a value of 999 with a peak of 1000 gives 63.94, rounded to 64,
  // and needs the cap below.
  int v = MulDiv(64, value, peak);
  return v > MaxBar ? MaxBar : v;
}

HistogramPane* createHistogramWindow(HistogramPane* pane, HINSTANCE instance, HWND parent, int id, const char* title) {
  std::memset(pane, 0, sizeof *pane);
  pane->instance = instance;
  pane->id = id;
  pane->parent = parent;
  // Made before the registration, which hands this brush to the class as its background.
  pane->background = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  registerHistogramClass(pane);
  RECT r = {0, 0, HistogramClientWidth, HistogramClientHeight};
  AdjustWindowRectEx(&r, HistogramStyle, FALSE, HistogramExStyle);
  const int width = r.right - r.left, height = r.bottom - r.top;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - width) >> 1;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - height) >> 1;
  pane->window = CreateWindowExA(HistogramExStyle, HistogramClass, title, HistogramStyle, x, y, width, height,
                                 nullptr, nullptr, instance, nullptr);
  if (pane->window) SetWindowLongPtrA(pane->window, 0, reinterpret_cast<LONG_PTR>(pane));
  return pane;
}

void destroyHistogramWindow(HistogramPane* pane) {
  if (!pane) return;
  if (pane->window) {
    HWND window = pane->window;
    // An empty slot sends the messages of DestroyWindow to default handling, so onDestroy does not
    // run; the handle was copied because the pane's own is cleared before it is used.
    SetWindowLongPtrA(window, 0, 0);
    pane->window = nullptr;
    DestroyWindow(window);
  }
  // The class holds this object's brush: it goes with it, and the next window registers anew.
  UnregisterClassA(HistogramClass, pane->instance);
  if (pane->background) DeleteObject(pane->background);
  pane->background = nullptr;
  pane->visible = false;
}

// ShowWindow reports the earlier visibility, so showing a hidden window returns false although it
// worked.
bool showHistogramWindow(HistogramPane* pane, bool show) {
  pane->visible = show;
  return ShowWindow(pane->window, show ? SW_SHOW : SW_HIDE) != 0;
}

bool setHistogramTitle(HistogramPane* pane, const char* text) { return SetWindowTextA(pane->window, text) != 0; }

bool setHistogramData(HistogramPane* pane, const int32_t* red, const int32_t* green, const int32_t* blue,
                      const int32_t* luminance) {
  const int32_t* counts[HistogramChannels] = {red, green, blue, luminance};
  for (int c = 0; c < HistogramChannels; ++c) pane->peaks[c] = smoothHistogram(counts[c], pane->values[c]);
  InvalidateRect(pane->window, nullptr, FALSE);
  return true;
}
