// The image viewer window: registration, creation with its kept device context, the thin window
// procedure, and the fit-and-centre drawing. The pixel rows are kept top row first with a
// bottom-up header, so the drawing mirrors the source rectangle vertically (from row height + 1,
// extent -height) to show them upright.
#include "display/win32/image_viewer.h"

#include <cstddef>
#include <cstring>

namespace {

// Shows one bitmap fitted into a child pane and turns mouse presses into WM_COMMAND posts to the
// parent. A resize stores the new client size in the record and invalidates the window;
// paintImageViewer then works from the record alone, computing the placement, stretching the
// pixels and filling the margins. Drawing uses a device context taken once at creation and
// released before the window is destroyed. The window reaches its record through extra slot 0, and
// messages that arrive while the slot is empty get default handling.
const char ViewerClass[] = "ImageViewerClass";
// Windows sends WM_LBUTTONDBLCLK only to classes with CS_DBLCLKS. The first press of a double
// click still arrives as WM_LBUTTONDOWN, so the parent gets NotifyClick and then
// NotifyDoubleClick.
const UINT ViewerClassStyle = CS_DBLCLKS | CS_NOCLOSE;
const DWORD ViewerStyle = WS_CHILD | WS_VISIBLE | 0x115;
enum : WORD { NotifyClick = 1, NotifyDoubleClick = 2 };

// StretchDIBits reads the header and the palette as one BITMAPINFO.
static_assert(offsetof(ImageViewer, palette) == offsetof(ImageViewer, header) + sizeof(BITMAPINFOHEADER),
              "palette follows the header");

ImageViewer* viewerOf(HWND window) { return reinterpret_cast<ImageViewer*>(GetWindowLongPtrA(window, 0)); }

void readClientSize(ImageViewer* viewer) {
  // Zeroed so that a failed query gives a size of 0 x 0 instead of stray numbers.
  RECT r = {};
  GetClientRect(viewer->window, &r);
  viewer->clientWidth = r.right - r.left;
  viewer->clientHeight = r.bottom - r.top;
}

void onSize(ImageViewer* viewer) {
  readClientSize(viewer);
  // The whole pane is redrawn because the scale and the centring depend on both dimensions, so
  // even a small resize can move the image.
  InvalidateRect(viewer->window, nullptr, FALSE);
}

void notifyParent(ImageViewer* viewer, WORD code) {
  PostMessageA(viewer->parent, WM_COMMAND, MAKEWPARAM(viewer->id, code), 0);
}

LRESULT CALLBACK viewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ImageViewer* viewer = viewerOf(window);
  if (!viewer) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the painting covers the whole client area
    case WM_SIZE:
      onSize(viewer);
      break;
    case WM_PAINT:
      // Draws without BeginPaint, so the update region is still invalid afterwards. Returning 0
      // here instead of going on to the default procedure would make WM_PAINT come back without
      // end.
      paintImageViewer(viewer);
      break;  // the default procedure validates the update region
    case WM_LBUTTONDOWN:
      notifyParent(viewer, NotifyClick);
      break;
    case WM_LBUTTONDBLCLK:
      notifyParent(viewer, NotifyDoubleClick);
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void registerViewerClass(HINSTANCE instance) {
  WNDCLASSA wc = {};
  wc.style = ViewerClassStyle;
  wc.lpfnWndProc = viewerProc;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = ViewerClass;
  RegisterClassA(&wc);  // a second registration fails harmlessly
}

// Skips empty and inverted rectangles, so the painting can pass its margins untested; a bitmap
// exactly as wide as the pane has no side margins, for example.
void fill(ImageViewer* viewer, LONG left, LONG top, LONG right, LONG bottom) {
  if (left >= right || top >= bottom) return;
  RECT r = {left, top, right, bottom};
  FillRect(viewer->dc, &r, viewer->background);
}

}  // namespace

ViewerPlacement viewerImagePlacement(int32_t clientWidth, int32_t clientHeight, int32_t bitmapWidth,
                                     int32_t bitmapHeight) {
  // A 400 x 400 bitmap in a 300 x 200 pane has ratios 0.75 and 0.5, so it is drawn 200 x 200 at
  // (50, 0). A 100 x 50 bitmap there is held at scale 1 and placed at (100, 75). An empty bitmap
  // skips the divisions and gets a 0 x 0 placement at the centre.
  float s = 1.0f;
  if (bitmapWidth > 0 && bitmapHeight > 0) {
    float sx = static_cast<float>(clientWidth) / static_cast<float>(bitmapWidth);
    float sy = static_cast<float>(clientHeight) / static_cast<float>(bitmapHeight);
    s = sx < sy ? sx : sy;
    if (s > 1.0f) s = 1.0f;
  }
  ViewerPlacement p;
  p.width = static_cast<int32_t>(static_cast<float>(bitmapWidth) * s);
  p.height = static_cast<int32_t>(static_cast<float>(bitmapHeight) * s);
  p.x = (clientWidth - p.width) >> 1;
  p.y = (clientHeight - p.height) >> 1;
  return p;
}

ImageViewer* createImageViewer(ImageViewer* viewer, HINSTANCE instance, HWND parent, int id, DWORD extendedStyle,
                               int x, int y, int width, int height) {
  std::memset(viewer, 0, sizeof *viewer);
  viewer->instance = instance;
  viewer->parent = parent;
  viewer->id = id;
  // The WM_SIZE sent during creation finds slot 0 empty and is not recorded, so the requested size
  // serves as the client size until the first resize or move.
  viewer->clientWidth = width;
  viewer->clientHeight = height;
  viewer->background = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  registerViewerClass(instance);
  viewer->window = CreateWindowExA(extendedStyle, ViewerClass, "", ViewerStyle, x, y, width, height, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  // The context stays null here, which makes paintImageViewer return at once; the brush is still
  // held and destroyImageViewer frees it.
  if (!viewer->window) return viewer;
  SetWindowLongPtrA(viewer->window, 0, reinterpret_cast<LONG_PTR>(viewer));
  viewer->dc = GetDC(viewer->window);
  return viewer;
}

void destroyImageViewer(ImageViewer* viewer) {
  if (!viewer) return;
  if (viewer->window) {
    // The context has to be released while its window exists. Slot 0 is emptied next, so that
    // messages during DestroyWindow no longer reach the record.
    if (viewer->dc) ReleaseDC(viewer->window, viewer->dc);
    SetWindowLongPtrA(viewer->window, 0, 0);
    DestroyWindow(viewer->window);
  }
  viewer->dc = nullptr;
  viewer->window = nullptr;
  clearViewerBitmap(viewer, false);
  if (viewer->background) DeleteObject(viewer->background);
  viewer->background = nullptr;
}

bool moveImageViewer(ImageViewer* viewer, int x, int y, int width, int height) {
  MoveWindow(viewer->window, x, y, width, height, TRUE);
  // A move that keeps the size need not cause a WM_SIZE, so the client size is read back in either
  // case.
  readClientSize(viewer);
  return true;
}

HWND imageViewerWindow(const ImageViewer* viewer) { return viewer ? viewer->window : nullptr; }

bool showImageViewer(ImageViewer* viewer, bool show) { return ShowWindow(viewer->window, show ? SW_SHOW : SW_HIDE) != 0; }

void paintImageViewer(ImageViewer* viewer) {
  if (!viewer->dc) return;
  const int32_t cw = viewer->clientWidth, ch = viewer->clientHeight;
  ViewerPlacement p = viewerImagePlacement(cw, ch, viewer->bitmapWidth, viewer->bitmapHeight);
  if (viewer->pixels && viewer->bitmapWidth && viewer->bitmapHeight) {
    SetStretchBltMode(viewer->dc, HALFTONE);
    SetBrushOrgEx(viewer->dc, 0, 0, nullptr);  // HALFTONE needs it after the mode is set
    StretchDIBits(viewer->dc, p.x, p.y, p.width, p.height, 0, viewer->bitmapHeight + 1, viewer->bitmapWidth,
                  -viewer->bitmapHeight, viewer->pixels, reinterpret_cast<const BITMAPINFO*>(&viewer->header),
                  DIB_RGB_COLORS, SRCCOPY);
  }
  // The side strips take the full height and the other two only the image's width, so they meet
  // without overlapping and never cover the image, which avoids flicker. In an empty viewer the
  // image is 0 wide at the centre, and the two side strips alone cover the pane.
  fill(viewer, 0, 0, p.x, ch);
  fill(viewer, p.x + p.width, 0, cw, ch);
  fill(viewer, p.x, 0, p.x + p.width, p.y);
  fill(viewer, p.x, p.y + p.height, p.x + p.width, ch);
}
