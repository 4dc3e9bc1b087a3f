// loadJpegBitmap: the power-of-two reduction for a box, the bitmap header and grey palette,
// and the decode into rows padded to four bytes. Every size is checked before it is multiplied.
#include "display/preview_bitmap.h"

#include <cstdlib>
#include <cstring>

#include "display/jpeg_decoder.h"

// The side that overshoots its limit more decides: 6000 by 4000 for a box of 1000 by 1000 gives
// ratios 6 and 4, so r is 6 and the scale 4. As the ratio is rounded down to a power of two and
// capped at 8, the reduced image can still be larger than the box.
int previewScaleFor(int width, int height, int maxWidth, int maxHeight) {
  // A limit of -1 or 0 on either side switches reduction off for both; the zero test also keeps
  // the divisions below from dividing by zero.
  if (maxWidth == -1 || maxHeight == -1) return 1;
  if (maxWidth == 0 || maxHeight == 0) return 1;
  float rx = (float)width / (float)maxWidth;
  float ry = (float)height / (float)maxHeight;
  float r = rx > ry ? rx : ry;
  // floor(log2 r) clamped to 0..3, by comparison so that exact powers of two land exactly
  if (!(r >= 2.0f)) return 1;  // also a negative or NaN ratio
  if (r >= 8.0f) return 8;
  return r >= 4.0f ? 4 : 2;
}

// Rounds a row up to a multiple of four bytes: 5 pixels of 3 channels take 15 bytes and get 16.
// The sum is made in 64 bits, and -1 reports a stride that does not fit an int.
int bitmapStride(int width, int channels) {
  long long row = (long long)width * channels;
  long long stride = (row + 3) / 4 * 4;
  return stride > 0x7FFFFFFFLL ? -1 : (int)stride;
}

// Once allocated, the header block, and later the pixels, stay with the caller even when a failure
// is returned, so both must be released with freeJpegBitmap whatever the result.
BitmapLoad loadJpegBitmapReporting(const char* path, int maxWidth, int maxHeight, BitmapHeaderBlock** header,
                                   unsigned char** pixels) {
  if (!header || !pixels) return BitmapLoad::NotDecodable;
  *header = nullptr;
  *pixels = nullptr;
  BitmapHeaderBlock* block = (BitmapHeaderBlock*)std::malloc(sizeof(BitmapHeaderBlock));
  if (!block) return BitmapLoad::NoMemory;
  // Fields not set below, and the palette of a colour image, stay zero.
  std::memset(block, 0, sizeof *block);
  *header = block;
  BitmapInfoHeader& h = block->header;
  h.biSize = 40;
  h.biPlanes = 1;

  JpegDecoder* decoder = openJpegDecoder(path);
  if (!decoder) return BitmapLoad::NotDecodable;
  const JpegImageInfo& info = jpegImageInfo(decoder);
  int scale = previewScaleFor(info.width, info.height, maxWidth, maxHeight);
  h.biWidth = jpegScaledSize(info.width, scale);
  h.biHeight = jpegScaledSize(info.height, scale);
  if (!info.fitsData) {  // before the bitmap is allocated: that size is not what the file holds
    closeJpegDecoder(decoder);
    return BitmapLoad::ExceedsData;
  }
  int channels = info.channels;
  h.biBitCount = (uint16_t)(8 * channels);
  int stride = bitmapStride(h.biWidth, channels);
  // A stride of -1 is counted as 0, since converting it to unsigned would make a huge number. The
  // product is taken in 64 bits and compared with SIZE_MAX because size_t may be narrower.
  unsigned long long bytes = (unsigned long long)(stride < 0 ? 0 : stride) * (unsigned long long)h.biHeight;
  if (stride < 0 || bytes == 0 || bytes > (unsigned long long)SIZE_MAX) {
    closeJpegDecoder(decoder);
    return BitmapLoad::NoMemory;
  }
  unsigned char* buffer = (unsigned char*)std::malloc((size_t)bytes);
  if (!buffer) {
    closeJpegDecoder(decoder);
    return BitmapLoad::NoMemory;
  }
  *pixels = buffer;
  if (channels == 1) {
    h.biClrUsed = 256;
    for (int i = 0; i < 256; ++i) block->palette[i] = PaletteEntry{(uint8_t)i, (uint8_t)i, (uint8_t)i, 0};
  }
  JpegPixelTarget target;
  target.pixels = buffer;
  target.width = h.biWidth;
  target.height = h.biHeight;
  target.channels = channels;
  // Bytes left over at the end of each row: 16 - 3 * 5 = 1 for five colour pixels.
  target.padBytes = stride - channels * h.biWidth;
  JpegDecodeStatus status = decodeJpegImage(decoder, scale, target);
  closeJpegDecoder(decoder);
  if (status == JpegDecodeStatus::Failed) return BitmapLoad::NotDecodable;
  return status == JpegDecodeStatus::Damaged ? BitmapLoad::Damaged : BitmapLoad::Decoded;
}

// A damaged image counts as loaded; callers that must tell it from a whole one need the reporting
// form.
bool loadJpegBitmap(const char* path, int maxWidth, int maxHeight, BitmapHeaderBlock** header,
                    unsigned char** pixels) {
  BitmapLoad load = loadJpegBitmapReporting(path, maxWidth, maxHeight, header, pixels);
  return load == BitmapLoad::Decoded || load == BitmapLoad::Damaged;
}

// Either pointer may be null, as after a load that stopped early, because free ignores null.
void freeJpegBitmap(BitmapHeaderBlock* header, unsigned char* pixels) {
  std::free(header);
  std::free(pixels);
}
