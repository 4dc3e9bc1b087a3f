// Host window, screen read-back, synthetic bitmaps and build-time photographs for the display tests.
#include "display_test_support.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "message_pump.h"
#include "test_paths.h"

namespace {
// The one class name that all host windows share, so createHostWindow can run many times in a test
// program.
const char HostClass[] = "DisplayTestHost";
// The most failing checks a screen failure lists.
const int ScreenChecksListed = 12;
}

HWND createHostWindow(int x, int y, int width, int height) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = HostClass;
  // From the second call on this fails because the class is already registered. The result is
  // ignored, since CreateWindowExA then finds the class from the first call.
  RegisterClassA(&wc);
  RECT r = {0, 0, width, height};
  AdjustWindowRectEx(&r, WS_POPUP, FALSE, WS_EX_TOPMOST);
  // WS_CLIPCHILDREN keeps the white background from being painted over child windows placed in the
  // host.
  HWND host = CreateWindowExA(WS_EX_TOPMOST, HostClass, "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y,
                              r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
  UpdateWindow(host);
  pumpPending();
  return host;
}

// Child and owned windows are destroyed along with the host, so their handles are invalid
// afterwards.
void destroyHostWindow(HWND host) {
  DestroyWindow(host);
  pumpPending();
}

// Copies from the screen's own device context, so a window lying over this one is read as well. An
// empty client area gives no pixels.
ScreenPixels readClientPixels(HWND window) {
  ScreenPixels out;
  RECT client;
  GetClientRect(window, &client);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  out.width = client.right;
  out.height = client.bottom;
  if (out.width <= 0 || out.height <= 0) return out;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = out.width;
  info.bmiHeader.biHeight = -out.height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, out.width, out.height, screen, origin.x, origin.y, SRCCOPY);
  // GDI may batch drawing calls; the copy must be finished before the bitmap's memory is read
  // directly.
  GdiFlush();
  const unsigned char* p = static_cast<const unsigned char*>(bits);
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  // Each 32-bit pixel lies in memory as blue, green, red and an unused byte, and rows need no
  // padding.
  for (size_t i = 0; i < out.pixels.size(); ++i, p += 4) out.pixels[i] = RGB(p[2], p[1], p[0]);
  // A bitmap still selected into a device context cannot be deleted, so the old one goes back
  // first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return out;
}

ScreenPixels screenWhen(HWND window, const std::function<bool(const ScreenPixels&)>& shows) {
  ScreenPixels s;
  // Each read replaces s, so the last one is returned even if it was never accepted.
  pumpUntil([&] {
    s = readClientPixels(window);
    return shows(s);
  });
  return s;
}

namespace {

std::string rgbText(COLORREF c) {
  return "RGB(" + std::to_string(GetRValue(c)) + ", " + std::to_string(GetGValue(c)) + ", " + std::to_string(GetBValue(c)) + ")";
}

bool checkHolds(const ScreenPixels& s, const ScreenCheck& c) {
  // A point outside the read fails for every kind of match, ScreenDiffers included, so an empty
  // client area cannot pass a check.
  if (c.x < 0 || c.y < 0 || c.x >= s.width || c.y >= s.height) return false;
  const COLORREF found = s.at(c.x, c.y);
  switch (c.match) {
    case ScreenNear: return nearColour(found, c.colour);
    case ScreenDiffers: return found != c.colour;
    default: return found == c.colour;
  }
}

}  // namespace

testing::AssertionResult screenShows(HWND window, const std::vector<ScreenCheck>& checks) {
  const auto allHold = [&](const ScreenPixels& s) {
    for (const ScreenCheck& c : checks) {
      if (!checkHolds(s, c)) return false;
    }
    return true;
  };
  const ScreenPixels s = screenWhen(window, allHold);
  // screenWhen does not tell whether it gave up, so its last read is tested again.
  if (allHold(s)) return testing::AssertionSuccess();
  // Indexed by ScreenMatch; the order must follow that enum.
  static const char* const Expected[] = {"", "near ", "anything but "};
  std::ostringstream out;
  out << "the screen did not show it within " << HangBoundMs << " ms (client area " << s.width << "x" << s.height << "):";
  int listed = 0;
  for (const ScreenCheck& c : checks) {
    // Only failing checks are counted, and counting goes on past the limit: 15 failures give 12
    // lines and "and 3 more".
    if (checkHolds(s, c) || ++listed > ScreenChecksListed) continue;
    out << "\n  " << c.x << "," << c.y << ": ";
    if (c.x >= 0 && c.y >= 0 && c.x < s.width && c.y < s.height) out << rgbText(s.at(c.x, c.y));
    else out << "outside";
    out << ", expected " << Expected[c.match] << rgbText(c.colour);
  }
  if (listed > ScreenChecksListed) out << "\n  and " << listed - ScreenChecksListed << " more";
  return testing::AssertionFailure() << out.str();
}

// The caller owns both blocks and releases them with free. Here y counts rows in memory order,
// starting at the first byte of pixels.
SyntheticBitmap makeBitmap(int width, int height, int channels, const std::function<COLORREF(int x, int y)>& colour) {
  SyntheticBitmap b;
  b.header = static_cast<BitmapHeaderBlock*>(std::calloc(1, sizeof(BitmapHeaderBlock)));
  BitmapInfoHeader& h = b.header->header;
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<uint16_t>(8 * channels);
  if (channels == 1) {
    h.biClrUsed = 256;
    // Entry i is the grey of level i, so a pixel's index is also its brightness.
    for (int i = 0; i < 256; ++i) b.header->palette[i] = PaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  }
  const int stride = bitmapStride(width, channels);
  // Zeroed memory gives the padding at the end of each row a fixed value.
  b.pixels = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(stride) * height, 1));
  for (int y = 0; y < height; ++y) {
    unsigned char* row = b.pixels + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      COLORREF c = colour(x, y);
      if (channels == 1) {
        row[x] = GetRValue(c);
      } else {
        row[3 * x] = GetBValue(c);
        row[3 * x + 1] = GetGValue(c);
        row[3 * x + 2] = GetRValue(c);
      }
    }
  }
  return b;
}

std::string fixtureFolder(const char* name) {
  std::string folder = buildDir() + "\\tests\\win32\\display\\fixtures\\" + name;
  std::error_code ec;
  // With the error code, a path that cannot be examined gives false instead of an exception.
  return std::filesystem::is_directory(folder, ec) ? folder : std::string();
}

bool nearColour(COLORREF a, COLORREF b, int tolerance) {
  // Each channel is compared separately: at tolerance 8, 128 matches 136 but not 137.
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

void raiseOnScreen(HWND window) {
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  // Leaving the top-most group first makes the next call a real change of order even for a window
  // that was already top-most.
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, flags);
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, flags);
  UpdateWindow(window);
  pumpPending();
}
