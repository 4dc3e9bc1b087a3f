// Window screenshots for review: PrintWindow is blank under Wine, so the window's screen
// rectangle is copied from the screen DC with BitBlt and written as a bottom-up 24-bit BMP.
#include "screenshot.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "test_paths.h"

// Repaints the window, lets pending messages run, copies its screen rectangle into a memory bitmap
// and writes headers and pixels to a file. The pixels come from the screen, so anything covering
// the window appears in the picture.
std::string saveWindowScreenshot(HWND window, const std::string& name) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
  MSG msg;
  // Twenty rounds with a 10 ms sleep give painting and timers about 200 ms to settle.
  for (int i = 0; i < 20; ++i) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(10);
  }
  RECT r;
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return "";
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  // A positive height makes the rows bottom-up, the order in which they are then written.
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  // GDI may batch drawing calls; the flush completes the copy before the bits are read directly.
  GdiFlush();
  // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
  const int stride = (w * 3 + 3) & ~3;
  std::string folder = buildDir() + "\\screenshots";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::string path = folder + "\\" + name + ".bmp";
  bool ok = false;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = fh.bfOffBits + stride * h;
    ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f) == 1 &&
         std::fwrite(bits, 1, static_cast<size_t>(stride) * h, f) == static_cast<size_t>(stride) * h;
    std::fclose(f);
  }
  // A bitmap must be deselected from its DC before it can be deleted.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ok ? path : "";
}
