// Fuzz target of the preview decoder: headers, then a decode at all four scales, in colour and
// grey. Frames above four megapixels, or larger than the file can hold, are only opened.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/jpeg_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  JpegDecoder* d = openJpegDecoderMemory(data, size);
  if (!d) return 0;
  const JpegImageInfo& info = jpegImageInfo(d);
  if (info.fitsData && (long long)info.width * info.height <= 4000000) {
    for (int scale : {1, 2, 4, 8}) {
      JpegPixelTarget t;
      t.width = jpegScaledSize(info.width, scale);
      t.height = jpegScaledSize(info.height, scale);
      t.channels = (scale == 2) ? 1 : 3;
      t.padBytes = 3;
      std::vector<unsigned char> pixels(((size_t)t.width * t.channels + t.padBytes) * t.height);
      t.pixels = pixels.data();
      decodeJpegImage(d, scale, t);
    }
  }
  closeJpegDecoder(d);
  return 0;
}
