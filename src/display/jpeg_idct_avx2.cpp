// AVX2 form of the inverse DCT: two blocks at once, one in each 128-bit half of the registers,
// step for step the SSE2 transform of jpeg_idct.cpp (every AVX2 operation used works on the
// halves apart), so each block's samples are exactly the SSE2 ones.
#include "display/jpeg_avx2.h"

#if QM_DECODER_AVX2
#include <immintrin.h>

#include "display/jpeg_avx2_begin.h"  // the rest is compiled for AVX2
#include "display/jpeg_idct_lanes.h"  // its templates too, for the AVX2 lanes alone

namespace jpegdec {
namespace {

// Sixteen 16-bit lanes, two blocks' lines, for the passes of jpeg_idct_lanes.h.
struct Avx2IdctLanes {
  using Reg = __m256i;
  static Reg zero() { return _mm256_setzero_si256(); }
  static Reg lo16(Reg a, Reg b) { return _mm256_unpacklo_epi16(a, b); }
  static Reg hi16(Reg a, Reg b) { return _mm256_unpackhi_epi16(a, b); }
  static Reg lo32(Reg a, Reg b) { return _mm256_unpacklo_epi32(a, b); }
  static Reg hi32(Reg a, Reg b) { return _mm256_unpackhi_epi32(a, b); }
  static Reg lo64(Reg a, Reg b) { return _mm256_unpacklo_epi64(a, b); }
  static Reg hi64(Reg a, Reg b) { return _mm256_unpackhi_epi64(a, b); }
  static Reg madd(Reg a, Reg b) { return _mm256_madd_epi16(a, b); }
  static Reg add32(Reg a, Reg b) { return _mm256_add_epi32(a, b); }
  static Reg sub32(Reg a, Reg b) { return _mm256_sub_epi32(a, b); }
  static Reg packs32(Reg a, Reg b) { return _mm256_packs_epi32(a, b); }
  template <int N>
  static Reg shr32(Reg a) {
    return _mm256_srai_epi32(a, N);
  }
};

// The weight pairs broadcast from memory where they are used.
struct Avx2Weights {
  const IdctWeightPairs& p;
  __m256i even04(int i) const { return _mm256_set1_epi32(p.even04[i]); }
  __m256i even26(int i) const { return _mm256_set1_epi32(p.even26[i]); }
  __m256i odd13(int i) const { return _mm256_set1_epi32(p.odd13[i]); }
  __m256i odd57(int i) const { return _mm256_set1_epi32(p.odd57[i]); }
};

// The pair at size N.
template <int N>
void pairAvx2(const int16_t* coefA, const int16_t* coefB, const uint16_t* quant, uint8_t* outA, uint8_t* outB,
              int stride) {
  const Avx2Weights wt{idctWeightPairs(N)};
  const __m256i bias1 = _mm256_set1_epi32(1 << (IdctShift1 - 1));
  const __m256i bias2 = _mm256_set1_epi32((1 << (IdctShift2 - 1)) + (128 << IdctShift2));
  __m256i r[8];
  for (int v = 0; v < 8; ++v) {
    __m128i a = _mm_loadu_si128((const __m128i*)(coefA + v * 8));
    __m128i b = _mm_loadu_si128((const __m128i*)(coefB + v * 8));
    __m256i q = _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)(quant + v * 8)));
    r[v] = _mm256_mullo_epi16(_mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1), q);
  }
  IdctLanes<Avx2IdctLanes>::transform<N, IdctShift1, IdctShift2>(r, wt, bias1, bias2);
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

#include "display/jpeg_avx2_end.h"
#endif
