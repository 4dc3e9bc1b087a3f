// Window screenshots for review: PrintWindow is blank under Wine, so the window's screen
// rectangle is copied from the screen DC with BitBlt and written as a bottom-up 24-bit BMP.
// The picture is taken once two successive copies agree (the window has finished painting).
#include "screenshot.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "message_pump.h"
#include "test_paths.h"

namespace {

// The screen under `r` as bottom-up 24-bit rows of `stride` bytes; empty when it cannot be read.
std::vector<unsigned char> captureScreen(const RECT& r, int stride) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  std::vector<unsigned char> pixels;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const unsigned char* first = static_cast<const unsigned char*>(bits);
    pixels.assign(first, first + static_cast<size_t>(stride) * h);
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

}  // namespace

std::string saveWindowScreenshot(HWND window, const std::string& name) {
  // Painted at once, also a window of another thread or process (its paint is sent to it).
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  RECT r;
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return "";
  const int stride = (w * 3 + 3) & ~3;
  // Whatever else this thread was asked to draw is drawn; then copies until two agree. At the
  // hang bound (a window that never stops changing) the last copy is saved all the same.
  std::vector<unsigned char> previous, pixels;
  pumpUntil([&] {
    previous.swap(pixels);
    pixels = captureScreen(r, stride);
    return !pixels.empty() && pixels == previous;
  });
  if (pixels.empty()) return "";
  std::string folder = buildDir() + "\\screenshots";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::string path = folder + "\\" + name + ".bmp";
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof header;
  header.biWidth = w;
  header.biHeight = h;
  header.biPlanes = 1;
  header.biBitCount = 24;
  bool ok = false;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof header;
    fh.bfSize = fh.bfOffBits + static_cast<DWORD>(pixels.size());
    ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(&header, sizeof header, 1, f) == 1 &&
         std::fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
    std::fclose(f);
  }
  return ok ? path : "";
}
