// The preview bitmap: a JPEG file decoded into a device-independent bitmap (header, grey
// palette, top-row-first pixel rows padded to four bytes), reduced by 1, 2, 4 or 8 to fit a box.
#pragma once
#include <cstdint>

// Byte for byte the Windows BITMAPINFOHEADER, so the Win32 viewer hands it to GDI as it is.
struct BitmapInfoHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;  // 0: uncompressed (BI_RGB)
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};

// Byte for byte an RGBQUAD.
struct PaletteEntry {
  uint8_t blue;
  uint8_t green;
  uint8_t red;
  uint8_t reserved;
};

// The 1064-byte header block: the header followed by room for 256 palette entries.
struct BitmapHeaderBlock {
  BitmapInfoHeader header;
  PaletteEntry palette[256];
};

static_assert(sizeof(BitmapInfoHeader) == 40, "BITMAPINFOHEADER layout");
static_assert(sizeof(PaletteEntry) == 4, "RGBQUAD layout");
static_assert(sizeof(BitmapHeaderBlock) == 1064, "header block layout");

// The reduction for a width x height image in a maxWidth x maxHeight box: the largest of 1, 2, 4
// and 8 that keeps the image at least as large as the box in its tighter dimension. -1 for
// either limit means full size; a limit of 0 (a pane not laid out yet) gives 1 as well.
int previewScaleFor(int width, int height, int maxWidth, int maxHeight);

// Bytes per pixel row: channels x width rounded up to a multiple of four.
int bitmapStride(int width, int channels);

// Decodes `path` for a maxWidth x maxHeight box (-1, -1: full size). Both blocks are allocated
// with std::malloc and belong to the caller, who frees them with std::free (freeJpegBitmap) -
// also after a false result, which leaves in *header and *pixels whatever was allocated.
// The pixels are biHeight rows of bitmapStride(biWidth, biBitCount / 8) bytes, top row first.
bool loadJpegBitmap(const char* path, int maxWidth, int maxHeight, BitmapHeaderBlock** header,
                    unsigned char** pixels);

void freeJpegBitmap(BitmapHeaderBlock* header, unsigned char* pixels);

// How a load went, for callers that report it.
enum class BitmapLoad {
  Decoded,       // every scan decoded cleanly
  Damaged,       // decoded as far as the data allow; the rest is neutral grey
  NotDecodable,  // not a JPEG file the decoder reads (or it cannot be read)
  ExceedsData,   // the frame declares more blocks than the file can hold (JpegImageInfo::fitsData)
  NoMemory,      // the bitmap of that size cannot be allocated
};
// loadJpegBitmap with the outcome. Decoded and Damaged are loadJpegBitmap's true; for
// ExceedsData and NoMemory the header already holds the size that was asked for.
BitmapLoad loadJpegBitmapReporting(const char* path, int maxWidth, int maxHeight, BitmapHeaderBlock** header,
                                   unsigned char** pixels);
