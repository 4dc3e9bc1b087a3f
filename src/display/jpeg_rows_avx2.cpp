// AVX2 forms of the output stage's row kernels: triangle-filter upsampling by two, sixteen
// samples at a time, and YCbCr to BGR, thirty-two pixels at a time, with the integer steps of
// the SSE2 and portable forms (which finish each row).
#include "display/jpeg_avx2.h"

#if QM_DECODER_AVX2
#include <immintrin.h>

#include "display/jpeg_rows.h"

#include "display/jpeg_avx2_begin.h"  // the rest is compiled for AVX2
#include "display/jpeg_rows_lanes.h"   // its templates too, for the AVX2 lanes alone

namespace jpegdec {
namespace {

inline __m256i load16(const uint8_t* p) { return _mm256_cvtepu8_epi16(_mm_loadu_si128((const __m128i*)p)); }

// Sixteen 16-bit lanes for the upsampling loops of jpeg_rows_lanes.h.
struct Avx2Lanes {
  using Reg = __m256i;
  enum : int { Width = 16 };
  static Reg widen(const uint8_t* p) { return load16(p); }
  static Reg splat(short v) { return _mm256_set1_epi16(v); }
  static Reg add(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
  template <int N>
  static Reg shr(Reg a) {
    return _mm256_srli_epi16(a, N);
  }
  // Even and odd output samples of sixteen inputs, interleaved and stored as 32 bytes.
  static void storeInterleaved(Reg even, Reg odd, uint8_t* out) {
    __m256i lo = _mm256_unpacklo_epi16(even, odd), hi = _mm256_unpackhi_epi16(even, odd);
    _mm256_storeu_si256((__m256i*)out, _mm256_packus_epi16(lo, hi));
  }
};

// (a * w0 + b * w1 + 32768) >> 16 for sixteen 16-bit pairs (see the SSE2 form).
inline __m256i weighted(__m256i a, __m256i b, int32_t weights) {
  const __m256i round = _mm256_set1_epi32(32768), w = _mm256_set1_epi32(weights);
  __m256i lo = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w), round);
  __m256i hi = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w), round);
  return _mm256_packs_epi32(_mm256_srai_epi32(lo, 16), _mm256_srai_epi32(hi, 16));
}

// (a * w + 32768) >> 16 for |a| <= 16383 (see the SSE2 form).
inline __m256i rounded(__m256i a, int w) {
  __m256i high = _mm256_mulhi_epi16(_mm256_add_epi16(a, a), _mm256_set1_epi16((short)w));
  return _mm256_srai_epi16(_mm256_add_epi16(high, _mm256_set1_epi16(1)), 1);
}

inline int32_t pairWeights(int w0, int w1) {
  return (int32_t)((uint32_t)(uint16_t)(int16_t)w0 | ((uint32_t)(uint16_t)(int16_t)w1 << 16));
}

// Blue, green and red of sixteen pixels as 16-bit values before saturation.
inline void bgrOf16(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, __m256i& b, __m256i& g, __m256i& r) {
  const __m256i centre = _mm256_set1_epi16(128);
  __m256i l = load16(y), u = _mm256_sub_epi16(load16(cb), centre), v = _mm256_sub_epi16(load16(cr), centre);
  b = _mm256_add_epi16(l, _mm256_add_epi16(_mm256_add_epi16(u, u), rounded(u, YccCbToB - 131072)));
  r = _mm256_add_epi16(l, _mm256_add_epi16(v, rounded(v, YccCrToR - 65536)));
  g = _mm256_add_epi16(l, _mm256_sub_epi16(weighted(u, v, pairWeights(-YccCbToG, 65536 - YccCrToG)), v));
}

// Thirty-two pixels' bytes of one colour, pixels 0-15 in the low half and 16-31 in the high one.
inline __m256i packHalves(__m256i first, __m256i second) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
}

// pshufb masks: byte j of the k-th 16 bytes of 48 interleaved ones takes pixel (16k + j) / 3 of
// the colour (16k + j) % 3, in each half. Made when the program is compiled: no code of this
// file may run before the processor is known to have AVX2.
struct InterleaveMasks {
  alignas(32) uint8_t m[3][3][32];  // [16-byte part][colour: blue, green, red]
  constexpr InterleaveMasks() : m{} {
    for (int k = 0; k < 3; ++k)
      for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 32; ++j) {
          int p = 16 * k + (j & 15);
          m[k][c][j] = (uint8_t)(p % 3 == c ? p / 3 : 0x80);
        }
  }
};
constexpr InterleaveMasks BgrMasks{};

inline __m256i part(__m256i b, __m256i g, __m256i r, int k) {
  const __m256i* m = (const __m256i*)BgrMasks.m[k];
  return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(b, _mm256_load_si256(m)),
                                         _mm256_shuffle_epi8(g, _mm256_load_si256(m + 1))),
                         _mm256_shuffle_epi8(r, _mm256_load_si256(m + 2)));
}

}  // namespace

void upsampleRowH2V2Avx2(const uint8_t* nearRow, const uint8_t* farRow, int n, uint8_t* out) {
  RowLanes<Avx2Lanes>::upsampleH2V2(nearRow, farRow, n, out);
}

void upsampleRowH2Avx2(const uint8_t* row, int n, uint8_t* out) { RowLanes<Avx2Lanes>::upsampleH2(row, n, out); }

void ycbcrRowToBgrAvx2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int w, uint8_t* bgr) {
  int x = 0;
  for (; x + 32 <= w; x += 32) {
    __m256i b0, g0, r0, b1, g1, r1;
    bgrOf16(y + x, cb + x, cr + x, b0, g0, r0);
    bgrOf16(y + x + 16, cb + x + 16, cr + x + 16, b1, g1, r1);
    __m256i b = packHalves(b0, b1), g = packHalves(g0, g1), r = packHalves(r0, r1);
    __m256i p0 = part(b, g, r, 0), p1 = part(b, g, r, 1), p2 = part(b, g, r, 2);
    uint8_t* o = bgr + 3 * x;
    _mm256_storeu_si256((__m256i*)o, _mm256_permute2x128_si256(p0, p1, 0x20));
    _mm256_storeu_si256((__m256i*)(o + 32), _mm256_permute2x128_si256(p2, p0, 0x30));
    _mm256_storeu_si256((__m256i*)(o + 64), _mm256_permute2x128_si256(p1, p2, 0x31));
  }
  ycbcrRowToBgrPortable(y, cb, cr, w, x, bgr);
}

}  // namespace jpegdec

#include "display/jpeg_avx2_end.h"
#endif
