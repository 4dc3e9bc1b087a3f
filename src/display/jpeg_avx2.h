// The AVX2 kernels of the preview decoder: each gives exactly the results of its SSE2 form. They
// are compiled for AVX2 alone (the rest of the program runs on any SSE2 processor) and are only
// called after decoderKernelsInUse() said Avx2.
#pragma once
#include <cstdint>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define QM_DECODER_AVX2 1
#else
#define QM_DECODER_AVX2 0
#endif

namespace jpegdec {

// The inverse DCT's fixed point (jpeg_idct.cpp): the descaling shifts of its two passes, and the
// 16-bit weights of an N-point pass (N = 8, 4, 2) in the pairs that pmaddwd multiplies, as
// {w[a][i], w[b][i]} in one 32-bit word, for outputs i = 0 .. N / 2 - 1.
enum : int { IdctShift1 = 11, IdctShift2 = 18 };
struct IdctWeightPairs {
  int32_t even04[4], even26[4], odd13[4], odd57[4];
};
const IdctWeightPairs& idctWeightPairs(int size);

#if QM_DECODER_AVX2
// Inverse DCT of two blocks with one quantization table at size 8, 4 or 2 (see inverseDct), the
// first block's samples at outA, the second's at outB.
void inverseDctPairAvx2(const int16_t* coefA, const int16_t* coefB, const uint16_t* quant, int size, uint8_t* outA,
                        uint8_t* outB, int stride);
// The row kernels of jpeg_rows.h.
void upsampleRowH2V2Avx2(const uint8_t* nearRow, const uint8_t* farRow, int n, uint8_t* out);
void upsampleRowH2Avx2(const uint8_t* row, int n, uint8_t* out);
void ycbcrRowToBgrAvx2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int w, uint8_t* bgr);
#endif

}  // namespace jpegdec
