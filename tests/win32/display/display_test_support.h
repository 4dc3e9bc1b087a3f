// Helpers of the display tests: a top-most host window, the screen pixels of a window's client
// area (read with BitBlt from the screen, since PrintWindow draws nothing under Wine) and the wait
// until they show what a test expects, synthetic bitmaps in the decoder's layout, and the
// photographs made at build time.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "display/preview_bitmap.h"

// A visible, top-most pop-up with a white background at (x, y), client size width x height.
HWND createHostWindow(int x, int y, int width, int height);
void destroyHostWindow(HWND host);

// The client area of `window` as it is on the screen.
struct ScreenPixels {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;  // row after row, top row first
  COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
ScreenPixels readClientPixels(HWND window);

// Wine hands a window's picture to the X screen lazily, at some later message check: a test that
// reads the screen after drawing waits for what it expects to appear, with the hang bound.
// Pumps messages until a read of `window`'s client area satisfies `shows` and returns that read;
// at the hang bound the last read, so that the test's assertions report what the screen shows.
ScreenPixels screenWhen(HWND window, const std::function<bool(const ScreenPixels&)>& shows);
// A pixel a test expects at (x, y) of the client area: `colour` exactly, within nearColour's
// tolerance, or any colour but that one.
enum ScreenMatch { ScreenEqual, ScreenNear, ScreenDiffers };
struct ScreenCheck {
  int x, y;
  COLORREF colour;
  ScreenMatch match = ScreenEqual;
};
// Waits as screenWhen does until every check holds: success then, else a failure listing each
// check that does not hold with the colour found.
testing::AssertionResult screenShows(HWND window, const std::vector<ScreenCheck>& checks);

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
