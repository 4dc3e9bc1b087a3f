// Differential fuzz target of the preview decoder: arbitrary bytes decoded serially and with
// four threads (the parallel paths opened to the smallest files) must give the same status and
// the same pixels, byte for byte, at every scale. Frames above a megapixel are skipped.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/worker_pool.h"
#include "display/jpeg_decoder.h"
#include "display/jpeg_decoder_internal.h"

namespace {

JpegDecodeStatus decodeAt(JpegDecoder* d, int scale, int channels, int threads, std::vector<unsigned char>* out) {
  setWorkerThreadLimit(threads);
  const JpegImageInfo& info = jpegImageInfo(d);
  JpegPixelTarget t;
  t.width = jpegScaledSize(info.width, scale);
  t.height = jpegScaledSize(info.height, scale);
  t.channels = channels;
  t.padBytes = 1;
  out->assign(((size_t)t.width * channels + 1) * t.height, 0x5A);
  t.pixels = out->data();
  return decodeJpegImage(d, scale, t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    jpegdec::ParallelLimits& limits = jpegdec::parallelLimits();
    limits.minBytesPerPiece = 16;
    limits.minRowsPerBand = 1;
    limits.stepWindow = 64;
    limits.minPlanePixels = 0;
    assumeProcessorCount(4);
    return true;
  }();
  (void)ready;
  JpegDecoder* d = openJpegDecoderMemory(data, size);
  if (!d) return 0;
  const JpegImageInfo& info = jpegImageInfo(d);
  if ((long long)info.width * info.height <= 1000000) {
    for (int scale : {1, 2, 8}) {
      int channels = scale == 2 ? 1 : 3;
      std::vector<unsigned char> serial, parallel;
      JpegDecodeStatus a = decodeAt(d, scale, channels, 1, &serial);
      JpegDecodeStatus b = decodeAt(d, scale, channels, 4, &parallel);
      if (a != b || serial != parallel) {
        std::fprintf(stderr, "1/%d: serial status %d, parallel %d; pixels %s\n", scale, (int)a, (int)b,
                     serial == parallel ? "equal" : "differ");
        std::abort();
      }
    }
  }
  closeJpegDecoder(d);
  return 0;
}
