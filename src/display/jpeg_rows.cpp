// Portable row kernels of the output stage (see jpeg_rows.h); without SSE2 they are also the
// kernels the output stage calls.
#include "display/jpeg_rows.h"

#include "display/jpeg_avx2.h"

namespace jpegdec {
namespace {

inline uint8_t clamp255(int v) { return (uint8_t)(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Column sum of the vertical 3:1 weights.
inline int colSum(const uint8_t* nearRow, const uint8_t* farRow, int x) { return 3 * nearRow[x] + farRow[x]; }

}  // namespace

// Each output mixes four samples with weights 9, 3, 3 and 1 out of 16. With both rows 100, 200,
// the column sums are 400 and 800, so out[1] = (1200 + 800 + 7) >> 4 = 125. A missing neighbour at
// either end is replaced by the column itself. The biases 8 and 7 send exact halves up on the left
// and down on the right.
void upsampleRowH2V2Portable(const uint8_t* nearRow, const uint8_t* farRow, int n, int from, int to, uint8_t* out) {
  for (int x = from; x < to; ++x) {
    int c = colSum(nearRow, farRow, x);
    int left = x > 0 ? colSum(nearRow, farRow, x - 1) : c;
    int right = x < n - 1 ? colSum(nearRow, farRow, x + 1) : c;
    out[2 * x] = (uint8_t)((c * 3 + left + 8) >> 4);
    out[2 * x + 1] = (uint8_t)((c * 3 + right + 7) >> 4);
  }
}

// The outermost outputs copy the end samples. Between 10 and 20 the outputs are (30 + 20 + 2) >> 2
// = 13 and (60 + 10 + 1) >> 2 = 17, so halves round in opposite directions.
void upsampleRowH2Portable(const uint8_t* s, int n, int from, int to, uint8_t* out) {
  for (int x = from; x < to; ++x) {
    if (x == 0) out[0] = s[0];
    else out[2 * x] = (uint8_t)((s[x] * 3 + s[x - 1] + 1) >> 2);
    if (x == n - 1) out[2 * x + 1] = s[x];
    else out[2 * x + 1] = (uint8_t)((s[x] * 3 + s[x + 1] + 2) >> 2);
  }
}

void upsampleRowV2Portable(const uint8_t* nearRow, const uint8_t* farRow, int n, int bias, int from, uint8_t* out) {
  for (int x = from; x < n; ++x) out[x] = (uint8_t)((3 * nearRow[x] + farRow[x] + bias) >> 2);
}

// The shifts of negative sums must be arithmetic. Y 100, Cb 128, Cr 228 gives blue 100, green 29
// and red 240; brighter luma would overflow a byte without the clamp.
void ycbcrRowToBgrPortable(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int w, int from, uint8_t* bgr) {
  for (int x = from; x < w; ++x) {
    int l = y[x], b = cb[x] - 128, r = cr[x] - 128;
    bgr[3 * x] = clamp255(l + ((YccCbToB * b + 32768) >> 16));
    bgr[3 * x + 1] = clamp255(l + ((-YccCbToG * b - YccCrToG * r + 32768) >> 16));
    bgr[3 * x + 2] = clamp255(l + ((YccCrToR * r + 32768) >> 16));
  }
}

#if !defined(__SSE2__)
void upsampleRowH2V2(const uint8_t* nearRow, const uint8_t* farRow, int n, uint8_t* out) {
  upsampleRowH2V2Portable(nearRow, farRow, n, 0, n, out);
}
void upsampleRowH2(const uint8_t* row, int n, uint8_t* out) { upsampleRowH2Portable(row, n, 0, n, out); }
void upsampleRowV2(const uint8_t* nearRow, const uint8_t* farRow, int n, int bias, uint8_t* out) {
  upsampleRowV2Portable(nearRow, farRow, n, bias, 0, out);
}
void ycbcrRowToBgr(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int w, uint8_t* bgr) {
  ycbcrRowToBgrPortable(y, cb, cr, w, 0, bgr);
}
#endif

// The tables are static, so the reference stays valid for the program's life. Without AVX2
// compiled in, every request gets Sse2Rows, which holds the portable forms when SSE2 is absent
// too.
const RowKernels& rowKernels(DecoderKernels kernels) {
  static const RowKernels Sse2Rows = {upsampleRowH2V2, upsampleRowH2, ycbcrRowToBgr};
#if QM_DECODER_AVX2
  static const RowKernels Avx2Rows = {upsampleRowH2V2Avx2, upsampleRowH2Avx2, ycbcrRowToBgrAvx2};
  if (kernels == DecoderKernels::Avx2) return Avx2Rows;
#endif
  (void)kernels;
  return Sse2Rows;
}

}  // namespace jpegdec
