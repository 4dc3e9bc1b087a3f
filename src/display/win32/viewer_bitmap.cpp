// The bitmap an image viewer holds: decoding a file for the pane's size, taking a decoded bitmap
// over, emptying the viewer, and counting the histogram of the reduced preview it shows.
#include <cstdlib>
#include <cstring>

#include "display/histogram.h"
#include "display/win32/image_viewer.h"

namespace {

// Palette entries a header uses: biClrUsed, or 2^biBitCount when that is 0 and the depth is at
// most 8 bits; never more than the 256 the record holds.
uint32_t paletteEntriesInUse(const BitmapInfoHeader& h) {
  uint32_t n = h.biClrUsed;
  if (n == 0 && h.biBitCount <= 8) n = 1u << h.biBitCount;
  return n > 256 ? 256 : n;
}

}  // namespace

bool loadPreview(ImageViewer* viewer, const char* path) {
  BitmapHeaderBlock* header = nullptr;
  unsigned char* pixels = nullptr;
  if (!path || !path[0] ||
      !loadJpegBitmap(path, viewer->clientWidth, viewer->clientHeight, &header, &pixels)) {
    freeJpegBitmap(header, pixels);
    clearViewerBitmap(viewer, true);
    return false;
  }
  setViewerBitmap(viewer, pixels, header);
  std::free(header);
  return true;
}

bool setViewerBitmap(ImageViewer* viewer, unsigned char* pixels, const BitmapHeaderBlock* header) {
  if (!pixels || !header) return false;
  clearViewerBitmap(viewer, false);
  static_assert(sizeof(BITMAPINFOHEADER) == sizeof(BitmapInfoHeader), "same header layout");
  std::memcpy(&viewer->header, &header->header, sizeof viewer->header);
  std::memcpy(viewer->palette, header->palette, paletteEntriesInUse(header->header) * sizeof(RGBQUAD));
  viewer->pixels = pixels;
  viewer->bitmapWidth = header->header.biWidth;
  viewer->bitmapHeight = header->header.biHeight;
  paintImageViewer(viewer);
  return true;
}

bool clearViewerBitmap(ImageViewer* viewer, bool repaint) {
  std::free(viewer->pixels);
  viewer->pixels = nullptr;
  std::memset(&viewer->header, 0, sizeof viewer->header);
  std::memset(viewer->palette, 0, sizeof viewer->palette);
  viewer->bitmapWidth = 0;
  viewer->bitmapHeight = 0;
  if (repaint) paintImageViewer(viewer);
  return true;
}

bool histogramFromViewer(const ImageViewer* viewer, int32_t* red, int32_t* green, int32_t* blue,
                         int32_t* luminance) {
  return computeHistogram(viewer->bitmapWidth, viewer->bitmapHeight, viewer->header.biBitCount / 8, viewer->pixels,
                          red, green, blue, luminance);
}
