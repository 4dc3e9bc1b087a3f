// AVX2 form of the inverse DCT: two blocks at once, one in each 128-bit half of the registers,
// step for step the SSE2 transform of jpeg_idct.cpp (every AVX2 operation used works on the
// halves apart), so each block's samples are exactly the SSE2 ones.
#include "display/jpeg_avx2.h"

#if QM_DECODER_AVX2
#include <immintrin.h>

// Everything below is compiled for AVX2 and uses no template or inline function of a header, so
// that no AVX2 copy of shared code can stand in for the SSE2 one elsewhere in the program. Where
// values are spilled, the compiler realigns the stack to 32 bytes on entry (MinGW's i686 callers
// may leave it aligned to 4).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace jpegdec {
namespace {

inline __m256i broadcastPair(int32_t pair) { return _mm256_set1_epi32(pair); }

inline void transposeAvx2(__m256i r[8]) {
  __m256i a0 = _mm256_unpacklo_epi16(r[0], r[1]), a1 = _mm256_unpackhi_epi16(r[0], r[1]);
  __m256i a2 = _mm256_unpacklo_epi16(r[2], r[3]), a3 = _mm256_unpackhi_epi16(r[2], r[3]);
  __m256i a4 = _mm256_unpacklo_epi16(r[4], r[5]), a5 = _mm256_unpackhi_epi16(r[4], r[5]);
  __m256i a6 = _mm256_unpacklo_epi16(r[6], r[7]), a7 = _mm256_unpackhi_epi16(r[6], r[7]);
  __m256i b0 = _mm256_unpacklo_epi32(a0, a2), b1 = _mm256_unpackhi_epi32(a0, a2);
  __m256i b2 = _mm256_unpacklo_epi32(a1, a3), b3 = _mm256_unpackhi_epi32(a1, a3);
  __m256i b4 = _mm256_unpacklo_epi32(a4, a6), b5 = _mm256_unpackhi_epi32(a4, a6);
  __m256i b6 = _mm256_unpacklo_epi32(a5, a7), b7 = _mm256_unpackhi_epi32(a5, a7);
  r[0] = _mm256_unpacklo_epi64(b0, b4);
  r[1] = _mm256_unpackhi_epi64(b0, b4);
  r[2] = _mm256_unpacklo_epi64(b1, b5);
  r[3] = _mm256_unpackhi_epi64(b1, b5);
  r[4] = _mm256_unpacklo_epi64(b2, b6);
  r[5] = _mm256_unpackhi_epi64(b2, b6);
  r[6] = _mm256_unpacklo_epi64(b3, b7);
  r[7] = _mm256_unpackhi_epi64(b3, b7);
}

// One pass over N outputs (8, 4 or 2): in[u] frequency u of sixteen lines, out[i] sample i.
template <int N, int Shift>
inline void passAvx2(const __m256i in[8], __m256i* out, const IdctWeightPairs& wt, __m256i bias) {
  const int n = N;
  __m256i p04l = _mm256_unpacklo_epi16(in[0], in[4]), p04h = _mm256_unpackhi_epi16(in[0], in[4]);
  __m256i p26l = _mm256_unpacklo_epi16(in[2], in[6]), p26h = _mm256_unpackhi_epi16(in[2], in[6]);
  __m256i p13l = _mm256_unpacklo_epi16(in[1], in[3]), p13h = _mm256_unpackhi_epi16(in[1], in[3]);
  __m256i p57l = _mm256_unpacklo_epi16(in[5], in[7]), p57h = _mm256_unpackhi_epi16(in[5], in[7]);
  for (int i = 0; i < n / 2; ++i) {
    const __m256i w04 = broadcastPair(wt.even04[i]), w26 = broadcastPair(wt.even26[i]);
    const __m256i w13 = broadcastPair(wt.odd13[i]), w57 = broadcastPair(wt.odd57[i]);
    __m256i el = _mm256_add_epi32(_mm256_madd_epi16(p04l, w04), _mm256_madd_epi16(p26l, w26));
    __m256i eh = _mm256_add_epi32(_mm256_madd_epi16(p04h, w04), _mm256_madd_epi16(p26h, w26));
    __m256i ol = _mm256_add_epi32(_mm256_madd_epi16(p13l, w13), _mm256_madd_epi16(p57l, w57));
    __m256i oh = _mm256_add_epi32(_mm256_madd_epi16(p13h, w13), _mm256_madd_epi16(p57h, w57));
    el = _mm256_add_epi32(el, bias);
    eh = _mm256_add_epi32(eh, bias);
    __m256i sl = _mm256_srai_epi32(_mm256_add_epi32(el, ol), Shift);
    __m256i sh = _mm256_srai_epi32(_mm256_add_epi32(eh, oh), Shift);
    __m256i dl = _mm256_srai_epi32(_mm256_sub_epi32(el, ol), Shift);
    __m256i dh = _mm256_srai_epi32(_mm256_sub_epi32(eh, oh), Shift);
    out[i] = _mm256_packs_epi32(sl, sh);
    out[n - 1 - i] = _mm256_packs_epi32(dl, dh);
  }
  for (int i = n; i < 8; ++i) out[i] = _mm256_setzero_si256();
}

// The pair at size N.
template <int N>
void pairAvx2(const int16_t* coefA, const int16_t* coefB, const uint16_t* quant, uint8_t* outA, uint8_t* outB,
              int stride) {
  const IdctWeightPairs& wt = idctWeightPairs(N);
  const __m256i bias1 = _mm256_set1_epi32(1 << (IdctShift1 - 1));
  const __m256i bias2 = _mm256_set1_epi32((1 << (IdctShift2 - 1)) + (128 << IdctShift2));
  __m256i r[8], t[8];
  for (int v = 0; v < 8; ++v) {
    __m128i a = _mm_loadu_si128((const __m128i*)(coefA + v * 8));
    __m128i b = _mm_loadu_si128((const __m128i*)(coefB + v * 8));
    __m256i q = _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)(quant + v * 8)));
    r[v] = _mm256_mullo_epi16(_mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1), q);
  }
  passAvx2<N, IdctShift1>(r, t, wt, bias1);
  transposeAvx2(t);
  passAvx2<N, IdctShift2>(t, r, wt, bias2);
  transposeAvx2(r);
  if (N == 8) {
    for (int y = 0; y < 8; y += 2) {
      __m256i b = _mm256_packus_epi16(r[y], r[y + 1]);  // per half: row y, row y + 1
      __m128i lo = _mm256_castsi256_si128(b), hi = _mm256_extracti128_si256(b, 1);
      _mm_storel_epi64((__m128i*)(outA + y * stride), lo);
      _mm_storel_epi64((__m128i*)(outA + (y + 1) * stride), _mm_srli_si128(lo, 8));
      _mm_storel_epi64((__m128i*)(outB + y * stride), hi);
      _mm_storel_epi64((__m128i*)(outB + (y + 1) * stride), _mm_srli_si128(hi, 8));
    }
    return;
  }
  for (int y = 0; y < N; ++y) {
    __m256i b = _mm256_packus_epi16(r[y], r[y]);
    uint32_t a = (uint32_t)_mm_cvtsi128_si32(_mm256_castsi256_si128(b));
    uint32_t c = (uint32_t)_mm_cvtsi128_si32(_mm256_extracti128_si256(b, 1));
    for (int x = 0; x < N; ++x) {  // no memcpy, which would be a shared inline
      outA[y * stride + x] = (uint8_t)(a >> (8 * x));
      outB[y * stride + x] = (uint8_t)(c >> (8 * x));
    }
  }
}

}  // namespace

void inverseDctPairAvx2(const int16_t* coefA, const int16_t* coefB, const uint16_t* quant, int size, uint8_t* outA,
                        uint8_t* outB, int stride) {
  if (size == 8) pairAvx2<8>(coefA, coefB, quant, outA, outB, stride);
  else if (size == 4) pairAvx2<4>(coefA, coefB, quant, outA, outB, stride);
  else pairAvx2<2>(coefA, coefB, quant, outA, outB, stride);
}

}  // namespace jpegdec

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
