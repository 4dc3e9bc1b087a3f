// SSE2 forms of the output stage's row kernels: triangle-filter upsampling by two and YCbCr to
// BGR, eight or sixteen samples at a time, with the same integer steps as the portable forms
// (which finish each row's last samples).
#include "display/jpeg_rows.h"
#include "display/jpeg_rows_lanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>

namespace jpegdec {
namespace {

inline __m128i load8(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)p), _mm_setzero_si128());
}

// Eight 16-bit lanes for the upsampling loops of jpeg_rows_lanes.h.
struct Sse2Lanes {
  using Reg = __m128i;
  enum : int { Width = 8 };
  static Reg widen(const uint8_t* p) { return load8(p); }
  static Reg splat(short v) { return _mm_set1_epi16(v); }
  static Reg add(Reg a, Reg b) { return _mm_add_epi16(a, b); }
  template <int N>
  static Reg shr(Reg a) {
    return _mm_srli_epi16(a, N);
  }
  // Even and odd output samples of eight inputs, interleaved and stored as 16 bytes.
  static void storeInterleaved(Reg even, Reg odd, uint8_t* out) {
    __m128i lo = _mm_unpacklo_epi16(even, odd), hi = _mm_unpackhi_epi16(even, odd);
    _mm_storeu_si128((__m128i*)out, _mm_packus_epi16(lo, hi));
  }
};

inline __m128i times3(__m128i v) { return _mm_add_epi16(v, _mm_add_epi16(v, v)); }

// (a * w0 + b * w1 + 32768) >> 16 for eight 16-bit pairs, |result| small enough for 16 bits.
inline __m128i weighted(__m128i a, __m128i b, __m128i weights) {
  const __m128i round = _mm_set1_epi32(32768);
  __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights), round);
  __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), weights), round);
  return _mm_packs_epi32(_mm_srai_epi32(lo, 16), _mm_srai_epi32(hi, 16));
}

// (a * w + 32768) >> 16 for eight 16-bit values with |a| <= 16383: the high half of 2a * w is
// floor(a * w / 32768), and halving that plus one rounds as the full sum would.
inline __m128i rounded(__m128i a, int w) {
  __m128i high = _mm_mulhi_epi16(_mm_add_epi16(a, a), _mm_set1_epi16((short)w));
  return _mm_srai_epi16(_mm_add_epi16(high, _mm_set1_epi16(1)), 1);
}

inline __m128i pairWeights(int w0, int w1) {
  return _mm_set1_epi32((int)((uint32_t)(uint16_t)(int16_t)w0 | ((uint32_t)(uint16_t)(int16_t)w1 << 16)));
}

// Blue, green and red offsets of eight pixels from their centred chroma. Weights beyond the
// 16-bit range are split into a whole part and a fraction: 1.772 = 2 - 0.228, 1.402 = 1 + 0.402,
// -0.71414 = -1 + 0.28586; adding whole multiples of 65536 before the shift changes nothing else.
inline void chromaTerms(__m128i cb, __m128i cr, __m128i& db, __m128i& dg, __m128i& dr) {
  db = _mm_add_epi16(_mm_add_epi16(cb, cb), rounded(cb, YccCbToB - 131072));
  dr = _mm_add_epi16(cr, rounded(cr, YccCrToR - 65536));
  dg = _mm_sub_epi16(weighted(cb, cr, pairWeights(-YccCbToG, 65536 - YccCrToG)), cr);
}

// Four pixels of 32-bit blue, green, red, 0 to 12 bytes at the bottom of the register.
inline __m128i pack3(__m128i bgr0) {
  const __m128i low24 = _mm_set_epi32(0, 0xFFFFFF, 0, 0xFFFFFF);
  const __m128i next24 = _mm_set_epi32(0xFFFF, (int)0xFF000000u, 0xFFFF, (int)0xFF000000u);
  __m128i q = _mm_or_si128(_mm_and_si128(bgr0, low24), _mm_and_si128(_mm_srli_epi64(bgr0, 8), next24));
  // Six bytes in each half; move the upper six next to the lower ones.
  return _mm_or_si128(_mm_move_epi64(q), _mm_slli_si128(_mm_srli_si128(q, 8), 6));
}

// Sixteen pixels of blue, green and red bytes to 48 interleaved bytes at a 16-byte boundary.
inline void storeBgr16(__m128i b, __m128i g, __m128i r, uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  __m128i bgLo = _mm_unpacklo_epi8(b, g), bgHi = _mm_unpackhi_epi8(b, g);
  __m128i r0Lo = _mm_unpacklo_epi8(r, zero), r0Hi = _mm_unpackhi_epi8(r, zero);
  __m128i x0 = pack3(_mm_unpacklo_epi16(bgLo, r0Lo)), x1 = pack3(_mm_unpackhi_epi16(bgLo, r0Lo));
  __m128i x2 = pack3(_mm_unpacklo_epi16(bgHi, r0Hi)), x3 = pack3(_mm_unpackhi_epi16(bgHi, r0Hi));
  _mm_store_si128((__m128i*)out, _mm_or_si128(x0, _mm_slli_si128(x1, 12)));
  _mm_store_si128((__m128i*)(out + 16), _mm_or_si128(_mm_srli_si128(x1, 4), _mm_slli_si128(x2, 8)));
  _mm_store_si128((__m128i*)(out + 32), _mm_or_si128(_mm_srli_si128(x2, 8), _mm_slli_si128(x3, 4)));
}

}  // namespace

void upsampleRowH2V2(const uint8_t* nearRow, const uint8_t* farRow, int n, uint8_t* out) {
  RowLanes<Sse2Lanes>::upsampleH2V2(nearRow, farRow, n, out);
}

void upsampleRowH2(const uint8_t* row, int n, uint8_t* out) { RowLanes<Sse2Lanes>::upsampleH2(row, n, out); }

void upsampleRowV2(const uint8_t* nearRow, const uint8_t* farRow, int n, int bias, uint8_t* out) {
  const __m128i b = _mm_set1_epi16((short)bias), zero = _mm_setzero_si128();
  int x = 0;
  for (; x + 16 <= n; x += 16) {
    __m128i nr = _mm_loadu_si128((const __m128i*)(nearRow + x)), fr = _mm_loadu_si128((const __m128i*)(farRow + x));
    __m128i lo = _mm_add_epi16(times3(_mm_unpacklo_epi8(nr, zero)), _mm_add_epi16(_mm_unpacklo_epi8(fr, zero), b));
    __m128i hi = _mm_add_epi16(times3(_mm_unpackhi_epi8(nr, zero)), _mm_add_epi16(_mm_unpackhi_epi8(fr, zero), b));
    _mm_storeu_si128((__m128i*)(out + x), _mm_packus_epi16(_mm_srli_epi16(lo, 2), _mm_srli_epi16(hi, 2)));
  }
  upsampleRowV2Portable(nearRow, farRow, n, bias, x, out);
}

void ycbcrRowToBgr(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int w, uint8_t* bgr) {
  const __m128i zero = _mm_setzero_si128(), centre = _mm_set1_epi16(128);
  // The first pixels one by one, up to one that starts at a 16-byte boundary (at three bytes a
  // pixel, one of the first sixteen does), then blocks of sixteen with aligned stores.
  int x = 0;
  while (x < 16 && x < w && ((uintptr_t)(bgr + 3 * x) & 15) != 0) ++x;
  ycbcrRowToBgrPortable(y, cb, cr, x, 0, bgr);
  const bool aligned = ((uintptr_t)(bgr + 3 * x) & 15) == 0;
  for (; aligned && x + 16 <= w; x += 16) {
    __m128i yv = _mm_loadu_si128((const __m128i*)(y + x));
    __m128i cbv = _mm_loadu_si128((const __m128i*)(cb + x));
    __m128i crv = _mm_loadu_si128((const __m128i*)(cr + x));
    __m128i out[3][2];  // blue, green, red; low and high eight pixels
    for (int half = 0; half < 2; ++half) {
      __m128i l = half ? _mm_unpackhi_epi8(yv, zero) : _mm_unpacklo_epi8(yv, zero);
      __m128i b = _mm_sub_epi16(half ? _mm_unpackhi_epi8(cbv, zero) : _mm_unpacklo_epi8(cbv, zero), centre);
      __m128i r = _mm_sub_epi16(half ? _mm_unpackhi_epi8(crv, zero) : _mm_unpacklo_epi8(crv, zero), centre);
      __m128i db, dg, dr;
      chromaTerms(b, r, db, dg, dr);
      out[0][half] = _mm_add_epi16(l, db);
      out[1][half] = _mm_add_epi16(l, dg);
      out[2][half] = _mm_add_epi16(l, dr);
    }
    storeBgr16(_mm_packus_epi16(out[0][0], out[0][1]), _mm_packus_epi16(out[1][0], out[1][1]),
               _mm_packus_epi16(out[2][0], out[2][1]), bgr + 3 * x);
  }
  ycbcrRowToBgrPortable(y, cb, cr, w, x, bgr);
}

}  // namespace jpegdec
#endif
