// Helpers for the decoder tests: the test pictures and the reference tools (djpeg, cjpeg,
// ImageMagick) on files in a scratch folder, our decode into plain RGB or grey, and PSNR.
#pragma once
#include <string>
#include <vector>

#include "display/decoder_kernels.h"
#include "display/jpeg_decoder.h"
#include "reference_tools.h"
#include "test_pictures.h"

#include "display/jpeg_decoder_internal.h"

// While it lives: `threads` threads (the machine taken to have that many processors) and the
// parallel decoding paths open to the smallest files. 1 decodes serially.
class ParallelDecodeScope {
 public:
  explicit ParallelDecodeScope(int threads);
  ~ParallelDecodeScope();
  ParallelDecodeScope(const ParallelDecodeScope&) = delete;
  ParallelDecodeScope& operator=(const ParallelDecodeScope&) = delete;

 private:
  jpegdec::ParallelLimits saved_;
};

// While it lives, decodes run the given kernels (then back to the automatic choice).
class DecoderKernelsScope {
 public:
  explicit DecoderKernelsScope(DecoderKernels kernels) { setDecoderKernels(kernels); }
  ~DecoderKernelsScope() { setDecoderKernels(DecoderKernels::Automatic); }
  DecoderKernelsScope(const DecoderKernelsScope&) = delete;
  DecoderKernelsScope& operator=(const DecoderKernelsScope&) = delete;
};
// The kernel sets this processor runs: SSE2, and AVX2 where it has it.
std::vector<DecoderKernels> testedKernelSets();

// Decodes with our decoder (serially with the SSE2 kernels, again with the AVX2 ones where the
// processor has them, which must give the same bytes, and with 2, 4 and 8 threads: their results must be the
// serial one byte for byte) at 1/scale into RGB (channels 3) or grey rows without padding.
JpegDecodeStatus decodeToRaster(const std::string& path, int scale, int channels, RasterImage* image);
JpegDecodeStatus decodeBytesToRaster(const std::vector<unsigned char>& bytes, int scale, int channels,
                                     RasterImage* image);

// Peak signal-to-noise ratio in dB over all samples (999 when identical); -1 when the sizes differ.
double psnr(const RasterImage& a, const RasterImage& b);
