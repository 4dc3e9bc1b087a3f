// computeHistogram and histogramFromFile. The luminance rule 0.3 R + 0.59 G + 0.11 B is taken
// in whole hundredths, so its integer part is exact (white gives 255, pure red 76).
#include "display/histogram.h"

#include <cstring>

#include "display/preview_bitmap.h"

namespace {
// Counts pixel values into four arrays owned by the caller, each of which must hold 256 counters;
// the size is spelled out because a pointer does not carry it. histogramFromFile decodes a file
// and passes the bitmap's dimensions to computeHistogram, which steps through the rows by their
// padded stride.
void clearArrays(int32_t* red, int32_t* green, int32_t* blue, int32_t* luminance) {
  std::memset(red, 0, 256 * sizeof(int32_t));
  std::memset(green, 0, 256 * sizeof(int32_t));
  std::memset(blue, 0, 256 * sizeof(int32_t));
  std::memset(luminance, 0, 256 * sizeof(int32_t));
}
}  // namespace

bool computeHistogram(int width, int height, int channels, const unsigned char* pixels, int32_t* red,
                      int32_t* green, int32_t* blue, int32_t* luminance) {
  // Clearing comes before the tests, so each early return leaves zero counts.
  clearArrays(red, green, blue, luminance);
  if (!pixels) return false;
  if (width <= 0 || height <= 0) return true;
  int stride = bitmapStride(width, channels);
  if (stride < 0) return true;
  if (channels == 1) {
    for (int y = 0; y < height; ++y) {
      const unsigned char* p = pixels + (size_t)y * stride;
      for (int x = 0; x < width; ++x) ++luminance[p[x]];
    }
  } else if (channels == 3) {
    for (int y = 0; y < height; ++y) {
      const unsigned char* p = pixels + (size_t)y * stride;
      for (int x = 0; x < width; ++x, p += 3) {
        int b = p[0], g = p[1], r = p[2];
        ++blue[b];
        ++green[g];
        ++red[r];
        // The weights add up to 100, so the index stays within 0..255. For r 200, g 100, b 50 the
        // sum is 12450 and bin 124 is raised.
        ++luminance[(30 * r + 59 * g + 11 * b) / 100];
      }
    }
  }
  return true;
}

bool histogramFromFile(const char* path, int32_t* red, int32_t* green, int32_t* blue, int32_t* luminance) {
  BitmapHeaderBlock* header = nullptr;
  unsigned char* pixels = nullptr;
  if (loadJpegBitmap(path, -1, -1, &header, &pixels)) {
    // Bits per pixel become channels: 24 gives 3 and 8 gives 1.
    computeHistogram(header->header.biWidth, header->header.biHeight, header->header.biBitCount / 8, pixels,
                     red, green, blue, luminance);
  } else {
    clearArrays(red, green, blue, luminance);
  }
  // Runs after success and failure alike; both pointers start as null, so they are defined even if
  // the load set neither.
  freeJpegBitmap(header, pixels);
  return true;
}
