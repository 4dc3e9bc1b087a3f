// Our decode into plain rows and image comparison for the decoder tests. Every decode runs
// serially with the SSE2 kernels, serially with the AVX2 ones where the processor has them, and
// with 2, 4 and 8 threads (the parallel paths opened to small files), and every other result
// must be the first one byte for byte.
#include "decoder_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/worker_pool.h"
#include "display/jpeg_decoder_internal.h"
#include "display/preview_bitmap.h"
#include "test_paths.h"

// saved_ copies the limits before the body overwrites them through the reference, so the
// destructor has the earlier values to put back.
ParallelDecodeScope::ParallelDecodeScope(int threads) : saved_(jpegdec::parallelLimits()) {
  jpegdec::ParallelLimits& limits = jpegdec::parallelLimits();
  limits.minBytesPerPiece = 64;
  limits.minRowsPerBand = 1;
  limits.stepWindow = 256;
  limits.minPlanePixels = 0;
  assumeProcessorCount(threads);
  setWorkerThreadLimit(threads);
}

// Only the limits return to what they were before; the processor count and thread limit go to 0
// whatever they held, so scopes should follow one another, not nest.
ParallelDecodeScope::~ParallelDecodeScope() {
  jpegdec::parallelLimits() = saved_;
  assumeProcessorCount(0);
  setWorkerThreadLimit(0);
}

std::vector<DecoderKernels> testedKernelSets() {
  std::vector<DecoderKernels> sets = {DecoderKernels::Sse2};
  if (processorHasAvx2()) sets.push_back(DecoderKernels::Avx2);
  return sets;
}

namespace {

// Refilling with 0xA5 before each run gives padding and unwritten pixels the same start value, so
// buffers of different runs can be compared whole.
JpegDecodeStatus decodeOnce(JpegDecoder* d, int scale, const JpegPixelTarget& shape, std::vector<unsigned char>* buffer) {
  JpegPixelTarget target = shape;
  buffer->assign((size_t)(target.width * target.channels + target.padBytes) * target.height, 0xA5);
  target.pixels = buffer->data();
  return decodeJpegImage(d, scale, target);
}

// Takes over d and closes it after the last run; a null d returns Failed and leaves image
// untouched. The first run supplies the returned status and pixels. Later runs reuse the same
// decoder, and a mismatch is reported as a test failure without stopping the decode.
JpegDecodeStatus decodeWith(JpegDecoder* d, int scale, int channels, RasterImage* image) {
  if (!d) return JpegDecodeStatus::Failed;
  const JpegImageInfo& info = jpegImageInfo(d);
  JpegPixelTarget target;
  // Sizes round up: a width of 101 at scale 2 gives 51.
  target.width = jpegScaledSize(info.width, scale);
  target.height = jpegScaledSize(info.height, scale);
  target.channels = channels;
  int stride = bitmapStride(target.width, channels);
  target.padBytes = stride - target.width * channels;
  std::vector<unsigned char> buffer;
  JpegDecodeStatus status;
  {
    ParallelDecodeScope serial(1);
    DecoderKernelsScope sse2(DecoderKernels::Sse2);
    status = decodeOnce(d, scale, target, &buffer);
  }
  if (processorHasAvx2()) {
    ParallelDecodeScope serial(1);
    DecoderKernelsScope avx2(DecoderKernels::Avx2);
    std::vector<unsigned char> again;
    EXPECT_EQ(decodeOnce(d, scale, target, &again), status) << "status with the AVX2 kernels, scale " << scale;
    EXPECT_TRUE(again == buffer) << "pixels with the AVX2 kernels differ, scale " << scale;
  }
  // The kernel scopes have ended by now, so these runs use the automatic kernels and are still
  // compared with the serial SSE2 bytes.
  for (int threads : {2, 4, 8}) {
    ParallelDecodeScope parallel(threads);
    std::vector<unsigned char> again;
    JpegDecodeStatus parallelStatus = decodeOnce(d, scale, target, &again);
    EXPECT_EQ(parallelStatus, status) << "status with " << threads << " threads, scale " << scale;
    EXPECT_TRUE(again == buffer) << "pixels with " << threads << " threads differ, scale " << scale;
  }
  closeJpegDecoder(d);
  image->width = target.width;
  image->height = target.height;
  image->channels = channels;
  image->samples.assign((size_t)target.width * target.height * channels, 0);
  for (int y = 0; y < target.height; ++y) {
    const unsigned char* row = buffer.data() + (size_t)y * stride;
    unsigned char* out = &image->samples[(size_t)y * target.width * channels];
    for (int x = 0; x < target.width; ++x) {
      // Any count other than 1 is handled as three samples per pixel, so channels must be 1 or 3.
      if (channels == 1) {
        out[x] = row[x];
      } else {  // BGR -> RGB
        out[3 * x] = row[3 * x + 2];
        out[3 * x + 1] = row[3 * x + 1];
        out[3 * x + 2] = row[3 * x];
      }
    }
  }
  return status;
}
}  // namespace

JpegDecodeStatus decodeToRaster(const std::string& path, int scale, int channels, RasterImage* image) {
  return decodeWith(openJpegDecoder(path.c_str()), scale, channels, image);
}

JpegDecodeStatus decodeBytesToRaster(const std::vector<unsigned char>& bytes, int scale, int channels,
                                     RasterImage* image) {
  return decodeWith(openJpegDecoderMemory(bytes.data(), bytes.size()), scale, channels, image);
}

// Squared differences are averaged over all samples: if every sample is off by 1, the mean is 1
// and the result 10 * log10(65025), about 48.1 dB. Empty images also give -1, which fails any
// minimum the tests ask for.
double psnr(const RasterImage& a, const RasterImage& b) {
  if (a.width != b.width || a.height != b.height || a.channels != b.channels || a.samples.empty()) return -1;
  double sum = 0;
  for (size_t i = 0; i < a.samples.size(); ++i) {
    double d = (double)a.samples[i] - b.samples[i];
    sum += d * d;
  }
  // Identical images would otherwise divide by a zero mean.
  if (sum == 0) return 999;
  double mse = sum / a.samples.size();
  return 10 * std::log10(255.0 * 255.0 / mse);
}
