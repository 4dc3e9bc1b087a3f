// The preview decoder: reads a baseline or progressive Huffman JPEG file and decodes it into
// 8-bit BGR or grey rows at full size or reduced by 2, 4 or 8 inside the inverse DCT.
#pragma once
#include <cstddef>
#include <cstdint>

// What the frame header says, as the preview needs it.
struct JpegImageInfo {
  int width = 0;       // full-size width in pixels
  int height = 0;      // full-size height in pixels
  int channels = 0;    // 1 for a grey image, 3 for everything in colour (CMYK and YCCK too)
  int components = 0;  // components in the file: 1, 3 or 4
  bool progressive = false;
  // False when the frame declares more blocks than the file can hold: every block takes at least
  // one bit of entropy-coded data (its DC code, in a sequential and in a progressive file), so a
  // frame of more than 8 blocks per byte from the first scan to the end of the file cannot be
  // coded there. Such a file is not decoded, and its output should not be allocated.
  bool fitsData = true;
};

// The caller's pixel buffer: `height` rows of `width` pixels, top row first, each row followed
// by `padBytes` bytes that the decoder leaves alone. channels 3 stores blue, green, red.
struct JpegPixelTarget {
  unsigned char* pixels = nullptr;
  int width = 0;      // must be the reduced width, jpegScaledSize(info.width, scale)
  int height = 0;     // must be the reduced height
  int padBytes = 0;   // bytes after each row
  int channels = 3;   // 3 (BGR) or 1 (grey)
};

// How a decode went.
enum class JpegDecodeStatus {
  Failed,    // not decoded: not a JPEG, an unsupported kind, a bad target or no memory
  Complete,  // every scan decoded cleanly
  Damaged,   // the file was truncated or damaged; undecodable parts are neutral grey
};

struct JpegDecoder;  // opaque: the file's bytes and its headers up to the first scan

// Reads the file at `path` and its headers. Null when the file cannot be read, is not a
// JPEG, or is an arithmetic-coded, lossless, hierarchical or 12-bit one.
JpegDecoder* openJpegDecoder(const char* path);
// The same over bytes in memory; the decoder keeps its own copy.
JpegDecoder* openJpegDecoderMemory(const unsigned char* data, size_t size);
void closeJpegDecoder(JpegDecoder* decoder);

const JpegImageInfo& jpegImageInfo(const JpegDecoder* decoder);

// ceil(fullSize / scale) for scale 1, 2, 4 or 8.
int jpegScaledSize(int fullSize, int scale);

// Decodes the whole image at 1/scale (1, 2, 4 or 8) into the target. May be called again,
// at any scale. Damaged files still fill the whole target. Failed for a frame that does not fit
// its data (see fitsData).
JpegDecodeStatus decodeJpegImage(JpegDecoder* decoder, int scale, const JpegPixelTarget& target);
