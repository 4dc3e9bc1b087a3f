// The preview pane: a child window of class "ImageViewerClass" that shows a decoded bitmap scaled
// down (never up) to fit, centred on the button face, and reports clicks to its parent.
#pragma once
#include <windows.h>

#include <cstdint>

#include "display/preview_bitmap.h"

// One viewer object; its window keeps a pointer to it in extra slot 0.
struct ImageViewer {
  // Set at creation
  HINSTANCE instance;
  HWND parent;       // receives the click notifications
  HWND window;
  int id;            // control id, the low word of the notifications
  HDC dc;            // GetDC of the window, kept until destruction; all drawing goes here
  HBRUSH background; // COLOR_BTNFACE, owned
  // Updated on every resize
  int32_t clientWidth;
  int32_t clientHeight;
  // The bitmap shown; all zero while the viewer is empty
  BITMAPINFOHEADER header;   // copy of the decoder's header
  RGBQUAD palette[256];      // the palette entries in use
  unsigned char* pixels;     // top row first, rows padded to four bytes; owned
  int32_t bitmapWidth;
  int32_t bitmapHeight;
};

// Where a bitmapWidth x bitmapHeight image is drawn in a clientWidth x clientHeight pane: scaled
// by min(client / bitmap) but at most 1, centred (halves rounded towards minus infinity).
struct ViewerPlacement {
  int32_t x, y, width, height;
};
ViewerPlacement viewerImagePlacement(int32_t clientWidth, int32_t clientHeight, int32_t bitmapWidth,
                                     int32_t bitmapHeight);

// Fills the record, registers the class and creates the window (visible child; `id` is its
// control id). Returns the record; its window is null when creation failed.
ImageViewer* createImageViewer(ImageViewer* viewer, HINSTANCE instance, HWND parent, int id, DWORD extendedStyle,
                               int x, int y, int width, int height);
// Releases the kept device context, destroys the window, frees the bitmap and the brush.
// The record itself stays the caller's.
void destroyImageViewer(ImageViewer* viewer);
// Moves the window (with repaint) and reads the client size back. True.
bool moveImageViewer(ImageViewer* viewer, int x, int y, int width, int height);
HWND imageViewerWindow(const ImageViewer* viewer);
// ShowWindow SW_SHOW or SW_HIDE; its result (whether the window was visible before).
bool showImageViewer(ImageViewer* viewer, bool show);
// Draws the bitmap fitted and centred and fills the rest of the client area with the background.
void paintImageViewer(ImageViewer* viewer);

// The preview of a file for the viewer's current client size (a pane of 0 x 0 decodes at full
// size). On failure, including a null or empty path, the viewer is emptied and repainted.
bool loadPreview(ImageViewer* viewer, const char* path);
// Empties the viewer, copies header and palette, takes ownership of `pixels`, repaints. False,
// owning nothing, when either is missing.
bool setViewerBitmap(ImageViewer* viewer, unsigned char* pixels, const BitmapHeaderBlock* header);
// Frees the pixels and clears header, palette and size; repaints the background when asked. True.
bool clearViewerBitmap(ImageViewer* viewer, bool repaint);
// Histogram of the bitmap the viewer holds (four cleared arrays and false when it holds none).
bool histogramFromViewer(const ImageViewer* viewer, int32_t* red, int32_t* green, int32_t* blue,
                         int32_t* luminance);
