// Row kernels of the output stage: triangle-filter upsampling by two and YCbCr to BGR. Each has
// a portable form and, where SSE2 is compiled in, a fast form that gives exactly its results.
#pragma once
#include <cstdint>

#include "display/decoder_kernels.h"

namespace jpegdec {

// Doubles a row of n >= 2 samples across and down: `nearRow` is the sample row nearest to the
// output row, `farRow` its other neighbour (weights 3:1 each way); writes 2n samples.
void upsampleRowH2V2(const uint8_t* nearRow, const uint8_t* farRow, int n, uint8_t* out);
// Doubles a row of n >= 2 samples across (weights 3:1); writes 2n samples.
void upsampleRowH2(const uint8_t* row, int n, uint8_t* out);
// Between two sample rows (weights 3:1): n samples; bias 1 above a sample row's centre, 2 below.
void upsampleRowV2(const uint8_t* nearRow, const uint8_t* farRow, int n, int bias, uint8_t* out);
// JFIF YCbCr to blue, green, red for w pixels.
void ycbcrRowToBgr(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int w, uint8_t* bgr);

// The portable forms, for samples `from` up to `to` (or the row's end) of a row of n (the fast
// forms do a row's first and last samples with them).
void upsampleRowH2V2Portable(const uint8_t* nearRow, const uint8_t* farRow, int n, int from, int to, uint8_t* out);
void upsampleRowH2Portable(const uint8_t* row, int n, int from, int to, uint8_t* out);
void upsampleRowV2Portable(const uint8_t* nearRow, const uint8_t* farRow, int n, int bias, int from, uint8_t* out);
void ycbcrRowToBgrPortable(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int w, int from, uint8_t* bgr);

// The kernels of one set (Sse2 or Avx2): the forms above, or their AVX2 forms where there are any.
struct RowKernels {
  void (*upsampleH2V2)(const uint8_t* nearRow, const uint8_t* farRow, int n, uint8_t* out);
  void (*upsampleH2)(const uint8_t* row, int n, uint8_t* out);
  void (*ycbcrToBgr)(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int w, uint8_t* bgr);
};
const RowKernels& rowKernels(DecoderKernels kernels);

// The JFIF conversion constants in 16-bit fixed point.
constexpr int fixed16(double c) { return (int)(c * 65536.0 + 0.5); }
enum : int { YccCrToR = fixed16(1.40200), YccCbToB = fixed16(1.77200) };
enum : int { YccCbToG = fixed16(0.34414), YccCrToG = fixed16(0.71414) };

}  // namespace jpegdec
