// Helpers of the display tests: a top-most host window, the screen pixels of a window's client
// area (read with BitBlt from the screen, since PrintWindow draws nothing under Wine), synthetic
// bitmaps in the decoder's layout, and the photographs made at build time.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "display/preview_bitmap.h"

// A visible, top-most pop-up with a white background at (x, y), client size width x height.
HWND createHostWindow(int x, int y, int width, int height);
void destroyHostWindow(HWND host);

// Runs pending messages of this thread for `ms` milliseconds.
void pumpFor(DWORD ms);

// The client area of `window` as it is on the screen.
struct ScreenPixels {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;  // row after row, top row first
  COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
ScreenPixels readClientPixels(HWND window);

// A bitmap as loadJpegBitmap makes it (both blocks malloc'ed): `channels` 1 or 3; `colour`
// gives the RGB of each pixel (grey images take its red part).
struct SyntheticBitmap {
  BitmapHeaderBlock* header;
  unsigned char* pixels;
};
SyntheticBitmap makeBitmap(int width, int height, int channels, const std::function<COLORREF(int x, int y)>& colour);

// The folder of a photograph made at build time ("grey" or "large"), Windows form; "" when it
// was not made.
std::string fixtureFolder(const char* name);

// Puts a top-most window above the others on the X screen as well: this Wine keeps its own
// z-order right but lets a later activated window cover a top-most one on the screen.
void raiseOnScreen(HWND window);

bool nearColour(COLORREF a, COLORREF b, int tolerance = 8);
