// Inverse DCT of one block (T.81 A.3.3) at 8x8, and reduced to 4x4, 2x2 or 1x1 by averaging
// the 8x8 result over 2x2, 4x4 or 8x8 samples, folded into the transform's constants. Two
// separable passes in fixed point (13-bit constants, 2 extra bits between the passes); the
// 8x8, 4x4 and 2x2 transforms have SSE2 forms that give exactly the results of the portable
// ones for the coefficients of 8-bit files.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "display/jpeg_avx2.h"
#include "display/jpeg_decoder_internal.h"
#include "display/jpeg_idct_lanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define QM_IDCT_SSE2 1
#endif

namespace jpegdec {
namespace {

enum : int {
  IdctConstBits = 13,
  IdctPass1Bits = 2,
  IdctPass1Shift = IdctConstBits - IdctPass1Bits,      // 11
  IdctPass2Shift = IdctConstBits + IdctPass1Bits + 3,  // 18
};
static_assert((int)IdctPass1Shift == (int)IdctShift1 && (int)IdctPass2Shift == (int)IdctShift2, "one fixed point for every form");

// basis[n][u][i]: weight of frequency u in output sample i of an n-point result (n = 8, 4, 2),
// i.e. sqrt(2) * C(u) * the mean of cos((2x + 1) u pi / 16) over the 8 / n samples x that
// output i covers, scaled by 2^13. Two passes and the final 1/8 give the 1/4 C(u) C(v) of A.3.3.
struct Basis {
  int32_t w8[8][8];
  int32_t w4[8][4];
  int32_t w2[8][2];
  Basis() {
    const double pi = 3.14159265358979323846;
    for (int u = 0; u < 8; ++u) {
      double cu = (u == 0) ? std::sqrt(0.5) : 1.0;
      for (int n : {8, 4, 2}) {
        int span = 8 / n;
        for (int i = 0; i < n; ++i) {
          double sum = 0;
          for (int k = 0; k < span; ++k) sum += std::cos((2 * (i * span + k) + 1) * u * pi / 16);
          int32_t w = (int32_t)std::lround(std::sqrt(2.0) * cu * sum / span * (1 << IdctConstBits));
          if (n == 8) w8[u][i] = w;
          else if (n == 4) w4[u][i] = w;
          else w2[u][i] = w;
        }
      }
    }
  }
};
const Basis IdctBasis;

template <int N>
int32_t weightPair(const int32_t (*w)[N], int a, int b, int i) {
  uint32_t lo = (uint16_t)(int16_t)w[a][i];
  uint32_t hi = (uint16_t)(int16_t)w[b][i];
  return (int32_t)(lo | (hi << 16));
}

template <int N>
IdctWeightPairs makeWeightPairs(const int32_t (*w)[N]) {
  IdctWeightPairs p = {};
  for (int i = 0; i < N / 2; ++i) {
    p.even04[i] = weightPair<N>(w, 0, 4, i);
    p.even26[i] = weightPair<N>(w, 2, 6, i);
    p.odd13[i] = weightPair<N>(w, 1, 3, i);
    p.odd57[i] = weightPair<N>(w, 5, 7, i);
  }
  return p;
}

const IdctWeightPairs IdctPairs8 = makeWeightPairs<8>(IdctBasis.w8);
const IdctWeightPairs IdctPairs4 = makeWeightPairs<4>(IdctBasis.w4);
const IdctWeightPairs IdctPairs2 = makeWeightPairs<2>(IdctBasis.w2);

inline uint8_t clampSample(int64_t v) { return (uint8_t)(v < 0 ? 0 : (v > 255 ? 255 : v)); }

#if !QM_IDCT_SSE2
bool acAllZero(const int16_t* coef) {
  for (int k = 1; k < 64; ++k)
    if (coef[k]) return false;
  return true;
}
#endif

void fillBlock(uint8_t* out, int stride, int size, uint8_t value) {
  for (int y = 0; y < size; ++y) std::memset(out + (size_t)y * stride, value, (size_t)size);
}

// The DC value alone: the mean of the block.
uint8_t dcSample(const int16_t* coef, const uint16_t* quant) {
  int64_t dc = (int64_t)coef[0] * quant[0];
  return clampSample(((dc + 4) >> 3) + 128);
}

// Portable two-pass transform to n x n samples; 64-bit sums so that no coefficient of a damaged
// file can overflow. Pass 1 runs down the columns, pass 2 along the rows.
template <int N>
void transformPortable(const int16_t* coef, const uint16_t* quant, const int32_t (*w)[N],
                       uint8_t* out, int stride) {
  int64_t mid[N][8];
  for (int col = 0; col < 8; ++col) {
    int64_t in[8];
    for (int v = 0; v < 8; ++v) in[v] = (int64_t)coef[v * 8 + col] * quant[v * 8 + col];
    for (int i = 0; i < N; ++i) {
      int64_t acc = 0;
      for (int v = 0; v < 8; ++v) acc += in[v] * w[v][i];
      mid[i][col] = (acc + (1 << (IdctPass1Shift - 1))) >> IdctPass1Shift;
    }
  }
  for (int i = 0; i < N; ++i) {
    uint8_t* row = out + (size_t)i * stride;
    for (int j = 0; j < N; ++j) {
      int64_t acc = 0;
      for (int u = 0; u < 8; ++u) acc += mid[i][u] * w[u][j];
      row[j] = clampSample(((acc + (1 << (IdctPass2Shift - 1))) >> IdctPass2Shift) + 128);
    }
  }
}

// 4x4: frequency 4 adds nothing to a mean over two samples, and output 3 - i mirrors output i
// (even frequencies alike, odd ones with the sign changed).
void transform4x4(const int16_t* coef, const uint16_t* quant, uint8_t* out, int stride) {
  const int32_t (*w)[4] = IdctBasis.w4;
  int64_t mid[4][8];
  for (int col = 0; col < 8; ++col) {
    if (col == 4) continue;
    int64_t in[8];
    for (int v = 0; v < 8; ++v) in[v] = (int64_t)coef[v * 8 + col] * quant[v * 8 + col];
    for (int i = 0; i < 2; ++i) {
      int64_t even = in[0] * w[0][i] + in[2] * w[2][i] + in[6] * w[6][i] + (1 << (IdctPass1Shift - 1));
      int64_t odd = in[1] * w[1][i] + in[3] * w[3][i] + in[5] * w[5][i] + in[7] * w[7][i];
      mid[i][col] = (even + odd) >> IdctPass1Shift;
      mid[3 - i][col] = (even - odd) >> IdctPass1Shift;
    }
  }
  for (int y = 0; y < 4; ++y) {
    const int64_t* m = mid[y];
    uint8_t* row = out + (size_t)y * stride;
    for (int j = 0; j < 2; ++j) {
      int64_t even = m[0] * w[0][j] + m[2] * w[2][j] + m[6] * w[6][j] + (1 << (IdctPass2Shift - 1));
      int64_t odd = m[1] * w[1][j] + m[3] * w[3][j] + m[5] * w[5][j] + m[7] * w[7][j];
      row[j] = clampSample(((even + odd) >> IdctPass2Shift) + 128);
      row[3 - j] = clampSample(((even - odd) >> IdctPass2Shift) + 128);
    }
  }
}

// 2x2: only frequencies 0, 1, 3, 5 and 7 survive a mean over four samples.
void transform2x2(const int16_t* coef, const uint16_t* quant, uint8_t* out, int stride) {
  const int32_t (*w)[2] = IdctBasis.w2;
  static const int Idct2x2Frequencies[5] = {0, 1, 3, 5, 7};
  int64_t mid[2][8];
  for (int col : Idct2x2Frequencies) {
    int64_t in[8];
    for (int v : Idct2x2Frequencies) in[v] = (int64_t)coef[v * 8 + col] * quant[v * 8 + col];
    int64_t even = in[0] * w[0][0] + (1 << (IdctPass1Shift - 1));
    int64_t odd = in[1] * w[1][0] + in[3] * w[3][0] + in[5] * w[5][0] + in[7] * w[7][0];
    mid[0][col] = (even + odd) >> IdctPass1Shift;
    mid[1][col] = (even - odd) >> IdctPass1Shift;
  }
  for (int y = 0; y < 2; ++y) {
    const int64_t* m = mid[y];
    int64_t even = m[0] * w[0][0] + (1 << (IdctPass2Shift - 1));
    int64_t odd = m[1] * w[1][0] + m[3] * w[3][0] + m[5] * w[5][0] + m[7] * w[7][0];
    out[(size_t)y * stride] = clampSample(((even + odd) >> IdctPass2Shift) + 128);
    out[(size_t)y * stride + 1] = clampSample(((even - odd) >> IdctPass2Shift) + 128);
  }
}

#if QM_IDCT_SSE2
// Weight pairs for pmaddwd: {w[a][i], w[b][i]} repeated four times, from an n-point table.
// The weights of an N-point pass (N = 8, 4, 2), broadcast once.
template <int N>
struct Sse2Weights {
  __m128i w04[N / 2], w26[N / 2], w13[N / 2], w57[N / 2];
  explicit Sse2Weights(const IdctWeightPairs& p) {
    for (int i = 0; i < N / 2; ++i) {
      w04[i] = _mm_set1_epi32(p.even04[i]);
      w26[i] = _mm_set1_epi32(p.even26[i]);
      w13[i] = _mm_set1_epi32(p.odd13[i]);
      w57[i] = _mm_set1_epi32(p.odd57[i]);
    }
  }
  __m128i even04(int i) const { return w04[i]; }
  __m128i even26(int i) const { return w26[i]; }
  __m128i odd13(int i) const { return w13[i]; }
  __m128i odd57(int i) const { return w57[i]; }
};

// Eight 16-bit lanes for the passes of jpeg_idct_lanes.h.
struct Sse2IdctLanes {
  using Reg = __m128i;
  static Reg zero() { return _mm_setzero_si128(); }
  static Reg lo16(Reg a, Reg b) { return _mm_unpacklo_epi16(a, b); }
  static Reg hi16(Reg a, Reg b) { return _mm_unpackhi_epi16(a, b); }
  static Reg lo32(Reg a, Reg b) { return _mm_unpacklo_epi32(a, b); }
  static Reg hi32(Reg a, Reg b) { return _mm_unpackhi_epi32(a, b); }
  static Reg lo64(Reg a, Reg b) { return _mm_unpacklo_epi64(a, b); }
  static Reg hi64(Reg a, Reg b) { return _mm_unpackhi_epi64(a, b); }
  static Reg madd(Reg a, Reg b) { return _mm_madd_epi16(a, b); }
  static Reg add32(Reg a, Reg b) { return _mm_add_epi32(a, b); }
  static Reg sub32(Reg a, Reg b) { return _mm_sub_epi32(a, b); }
  static Reg packs32(Reg a, Reg b) { return _mm_packs_epi32(a, b); }
  template <int N>
  static Reg shr32(Reg a) {
    return _mm_srai_epi32(a, N);
  }
};
using Sse2Idct = IdctLanes<Sse2IdctLanes>;

const Sse2Weights<8> IdctSse2Weights8(IdctPairs8);
const Sse2Weights<4> IdctSse2Weights4(IdctPairs4);
const Sse2Weights<2> IdctSse2Weights2(IdctPairs2);

inline void loadDequantized(const int16_t* coef, const uint16_t* quant, __m128i r[8]) {
  for (int v = 0; v < 8; ++v) {
    __m128i c = _mm_loadu_si128((const __m128i*)(coef + v * 8));
    __m128i q = _mm_loadu_si128((const __m128i*)(quant + v * 8));
    r[v] = _mm_mullo_epi16(c, q);
  }
}

const __m128i IdctSse2Bias1 = _mm_set1_epi32(1 << (IdctPass1Shift - 1));
const __m128i IdctSse2Bias2 = _mm_set1_epi32((1 << (IdctPass2Shift - 1)) + (128 << IdctPass2Shift));

void inverseDct8x8Sse2(const int16_t* coef, const uint16_t* quant, uint8_t* out, int stride) {
  __m128i r[8];
  loadDequantized(coef, quant, r);
  Sse2Idct::transform<8, IdctPass1Shift, IdctPass2Shift>(r, IdctSse2Weights8, IdctSse2Bias1, IdctSse2Bias2);
  for (int y = 0; y < 8; y += 2) {
    __m128i b = _mm_packus_epi16(r[y], r[y + 1]);
    _mm_storel_epi64((__m128i*)(out + (size_t)y * stride), b);
    _mm_storel_epi64((__m128i*)(out + (size_t)(y + 1) * stride), _mm_srli_si128(b, 8));
  }
}

// The reduced transforms: N rows from the columns, then N samples from each row's eight
// frequencies; the unused lanes are zero and are never stored.
template <int N>
void inverseDctReducedSse2(const int16_t* coef, const uint16_t* quant, const Sse2Weights<N>& wt, uint8_t* out,
                           int stride) {
  __m128i r[8];
  loadDequantized(coef, quant, r);
  Sse2Idct::transform<N, IdctPass1Shift, IdctPass2Shift>(r, wt, IdctSse2Bias1, IdctSse2Bias2);
  for (int y = 0; y < N; ++y) {
    uint32_t samples = (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(r[y], r[y]));
    std::memcpy(out + (size_t)y * stride, &samples, N);
  }
}

bool acAllZeroSse2(const int16_t* coef) {
  __m128i acc = _mm_andnot_si128(_mm_cvtsi32_si128(0xFFFF), _mm_loadu_si128((const __m128i*)coef));
  for (int v = 1; v < 8; ++v) acc = _mm_or_si128(acc, _mm_loadu_si128((const __m128i*)(coef + v * 8)));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(acc, _mm_setzero_si128())) == 0xFFFF;
}
#endif

}  // namespace

void inverseDct8x8Reference(const int16_t* coef, const uint16_t* quant, uint8_t* out, int stride) {
  transformPortable<8>(coef, quant, IdctBasis.w8, out, stride);
}

void inverseDctReducedReference(const int16_t* coef, const uint16_t* quant, int size, uint8_t* out, int stride) {
  if (size == 4) transform4x4(coef, quant, out, stride);
  else transform2x2(coef, quant, out, stride);
}

const IdctWeightPairs& idctWeightPairs(int size) {
  return size == 8 ? IdctPairs8 : (size == 4 ? IdctPairs4 : IdctPairs2);
}

namespace {

// A block without AC coefficients whose dequantized DC lies in the range of real files is one
// value, exactly the full transform's: filled, true. Otherwise false and nothing written.
bool fillFlatBlock(const int16_t* coef, const uint16_t* quant, int size, uint8_t* out, int stride) {
#if QM_IDCT_SSE2
  if (!acAllZeroSse2(coef)) return false;
#else
  if (!acAllZero(coef)) return false;
#endif
  int64_t dc = (int64_t)coef[0] * quant[0];
  if (dc < -8192 || dc > 8192) return false;
  int64_t mid = (dc * IdctBasis.w8[0][0] + (1 << (IdctPass1Shift - 1))) >> IdctPass1Shift;
  int64_t v = ((mid * IdctBasis.w8[0][0] + (1 << (IdctPass2Shift - 1))) >> IdctPass2Shift) + 128;
  fillBlock(out, stride, size, clampSample(v));
  return true;
}

// The transform of one block at size 8, 4 or 2 by the SSE2 (or portable) form.
void transformBlock(const int16_t* coef, const uint16_t* quant, int size, uint8_t* out, int stride) {
  switch (size) {
    case 8:
#if QM_IDCT_SSE2
      inverseDct8x8Sse2(coef, quant, out, stride);
#else
      transformPortable<8>(coef, quant, IdctBasis.w8, out, stride);
#endif
      break;
#if QM_IDCT_SSE2
    case 4: inverseDctReducedSse2<4>(coef, quant, IdctSse2Weights4, out, stride); break;
    default: inverseDctReducedSse2<2>(coef, quant, IdctSse2Weights2, out, stride); break;
#else
    case 4: transform4x4(coef, quant, out, stride); break;
    default: transform2x2(coef, quant, out, stride); break;
#endif
  }
}

}  // namespace

void inverseDct(const int16_t* coef, const uint16_t* quant, int size, uint8_t* out, int stride) {
  if (size == 1) {
    out[0] = dcSample(coef, quant);
    return;
  }
  if (!fillFlatBlock(coef, quant, size, out, stride)) transformBlock(coef, quant, size, out, stride);
}

void inverseDctRow(const int16_t* blocks, int count, const uint16_t* quant, int size, uint8_t* out, int stride,
                   DecoderKernels kernels) {
  if (size == 1) {
    for (int i = 0; i < count; ++i) out[i] = dcSample(blocks + 64 * i, quant);
    return;
  }
#if QM_DECODER_AVX2
  if (kernels == DecoderKernels::Avx2) {
    // The blocks that need the transform go in pairs; flat ones are filled on the way.
    const int16_t* waiting = nullptr;
    uint8_t* waitingOut = nullptr;
    for (int i = 0; i < count; ++i) {
      const int16_t* coef = blocks + 64 * i;
      uint8_t* dest = out + i * size;
      if (fillFlatBlock(coef, quant, size, dest, stride)) continue;
      if (!waiting) {
        waiting = coef;
        waitingOut = dest;
        continue;
      }
      inverseDctPairAvx2(waiting, coef, quant, size, waitingOut, dest, stride);
      waiting = nullptr;
    }
    if (waiting) transformBlock(waiting, quant, size, waitingOut, stride);
    return;
  }
#endif
  (void)kernels;
  for (int i = 0; i < count; ++i) inverseDct(blocks + 64 * i, quant, size, out + i * size, stride);
}

}  // namespace jpegdec
