// The two passes of the vector inverse DCT and the transposes between them, written once over a
// lanes type: SSE2's one block of eight lines in jpeg_idct.cpp, AVX2's two blocks side by side in
// jpeg_idct_avx2.cpp (which includes this inside its AVX2 code; every operation keeps to 128 bits).
#pragma once

namespace jpegdec {

// L gives: Reg; zero(); lo16/hi16/lo32/hi32/lo64/hi64(a, b) (unpacks); madd(a, b); add32(a, b);
// sub32(a, b); shr32<N>(a) (arithmetic); packs32(a, b). W gives even04(i), even26(i), odd13(i)
// and odd57(i): the weight pairs of output i (see IdctWeightPairs) as registers.
template <class L>
struct IdctLanes {
  using Reg = typename L::Reg;

  static void transpose(Reg r[8]) {
    Reg a0 = L::lo16(r[0], r[1]), a1 = L::hi16(r[0], r[1]), a2 = L::lo16(r[2], r[3]), a3 = L::hi16(r[2], r[3]);
    Reg a4 = L::lo16(r[4], r[5]), a5 = L::hi16(r[4], r[5]), a6 = L::lo16(r[6], r[7]), a7 = L::hi16(r[6], r[7]);
    Reg b0 = L::lo32(a0, a2), b1 = L::hi32(a0, a2), b2 = L::lo32(a1, a3), b3 = L::hi32(a1, a3);
    Reg b4 = L::lo32(a4, a6), b5 = L::hi32(a4, a6), b6 = L::lo32(a5, a7), b7 = L::hi32(a5, a7);
    r[0] = L::lo64(b0, b4);
    r[1] = L::hi64(b0, b4);
    r[2] = L::lo64(b1, b5);
    r[3] = L::hi64(b1, b5);
    r[4] = L::lo64(b2, b6);
    r[5] = L::hi64(b2, b6);
    r[6] = L::lo64(b3, b7);
    r[7] = L::hi64(b3, b7);
  }

  // One pass, lane by lane: in[u] holds frequency u of independent lines, out[i] sample i of N
  // (8, 4 or 2) of them, descaled by Shift with rounding `bias` and saturated to 16 bits; the
  // outputs from N on are zero. Outputs i and N - 1 - i share the weights, the odd frequencies
  // with the sign changed.
  template <int N, int Shift, class W>
  static void pass(const Reg in[8], Reg out[8], const W& wt, Reg bias) {
    Reg p04l = L::lo16(in[0], in[4]), p04h = L::hi16(in[0], in[4]);
    Reg p26l = L::lo16(in[2], in[6]), p26h = L::hi16(in[2], in[6]);
    Reg p13l = L::lo16(in[1], in[3]), p13h = L::hi16(in[1], in[3]);
    Reg p57l = L::lo16(in[5], in[7]), p57h = L::hi16(in[5], in[7]);
    for (int i = 0; i < N / 2; ++i) {
      const Reg w04 = wt.even04(i), w26 = wt.even26(i), w13 = wt.odd13(i), w57 = wt.odd57(i);
      Reg el = L::add32(L::add32(L::madd(p04l, w04), L::madd(p26l, w26)), bias);
      Reg eh = L::add32(L::add32(L::madd(p04h, w04), L::madd(p26h, w26)), bias);
      Reg ol = L::add32(L::madd(p13l, w13), L::madd(p57l, w57));
      Reg oh = L::add32(L::madd(p13h, w13), L::madd(p57h, w57));
      out[i] = L::packs32(L::template shr32<Shift>(L::add32(el, ol)), L::template shr32<Shift>(L::add32(eh, oh)));
      out[N - 1 - i] =
          L::packs32(L::template shr32<Shift>(L::sub32(el, ol)), L::template shr32<Shift>(L::sub32(eh, oh)));
    }
    for (int i = N; i < 8; ++i) out[i] = L::zero();
  }

  // Both passes over dequantized rows r (r[v]: frequency row v), leaving sample row y in r[y]
  // (16-bit, before saturation to bytes).
  template <int N, int Shift1, int Shift2, class W>
  static void transform(Reg r[8], const W& wt, Reg bias1, Reg bias2) {
    Reg t[8];
    pass<N, Shift1>(r, t, wt, bias1);
    transpose(t);
    pass<N, Shift2>(t, r, wt, bias2);
    transpose(r);
  }
};

}  // namespace jpegdec
