// Fuzz target of the preview decoder: headers, then a decode at all four scales, in colour and
// grey, with the SSE2 kernels and, where the processor has them, again with the AVX2 ones, which
// must give the same bytes. Frames above four megapixels, or larger than the file can hold, are
// only opened.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "display/decoder_kernels.h"
#include "display/jpeg_decoder.h"

namespace {

JpegDecodeStatus decodeWith(JpegDecoder* d, int scale, DecoderKernels kernels, std::vector<unsigned char>* pixels) {
  const JpegImageInfo& info = jpegImageInfo(d);
  JpegPixelTarget t;
  t.width = jpegScaledSize(info.width, scale);
  t.height = jpegScaledSize(info.height, scale);
  t.channels = (scale == 2) ? 1 : 3;
  t.padBytes = 3;
  pixels->assign(((size_t)t.width * t.channels + t.padBytes) * t.height, 0);
  t.pixels = pixels->data();
  setDecoderKernels(kernels);
  return decodeJpegImage(d, scale, t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  JpegDecoder* d = openJpegDecoderMemory(data, size);
  if (!d) return 0;
  const JpegImageInfo& info = jpegImageInfo(d);
  if (info.fitsData && (long long)info.width * info.height <= 4000000) {
    std::vector<unsigned char> first, second;
    for (int scale : {1, 2, 4, 8}) {
      JpegDecodeStatus status = decodeWith(d, scale, DecoderKernels::Sse2, &first);
      if (processorHasAvx2() && (decodeWith(d, scale, DecoderKernels::Avx2, &second) != status || second != first))
        std::abort();  // the two kernel sets disagree
    }
  }
  closeJpegDecoder(d);
  return 0;
}
