// The triangle-filter upsampling loops of the vector row kernels, written once over a lanes type
// (Width 16-bit lanes: SSE2's 8 in jpeg_rows_sse2.cpp, AVX2's 16 in jpeg_rows_avx2.cpp, which
// includes this inside its AVX2 code). The portable forms do each row's first and last samples.
#pragma once
#include <cstdint>

#include "display/jpeg_rows.h"

namespace jpegdec {

// L gives: Reg; Width; widen(p), Width bytes as 16-bit lanes; splat(v); add(a, b); shr<N>(a);
// storeInterleaved(even, odd, out), 2 * Width bytes.
template <class L>
struct RowLanes {
  using Reg = typename L::Reg;
  static Reg times3(Reg v) { return L::add(v, L::add(v, v)); }
  static Reg colSum(const uint8_t* nearRow, const uint8_t* farRow, int x) {
    return L::add(times3(L::widen(nearRow + x)), L::widen(farRow + x));
  }

  static void upsampleH2V2(const uint8_t* nearRow, const uint8_t* farRow, int n, uint8_t* out) {
    // Blocks of Width need samples x - 1 .. x + Width: they run from x = 1 while x + Width < n.
    const Reg eight = L::splat(8), seven = L::splat(7);
    upsampleRowH2V2Portable(nearRow, farRow, n, 0, 1, out);
    int x = 1;
    for (; x + L::Width < n; x += L::Width) {
      Reg left = colSum(nearRow, farRow, x - 1);
      Reg m3 = times3(colSum(nearRow, farRow, x));
      Reg right = colSum(nearRow, farRow, x + 1);
      Reg even = L::template shr<4>(L::add(L::add(m3, left), eight));
      Reg odd = L::template shr<4>(L::add(L::add(m3, right), seven));
      L::storeInterleaved(even, odd, out + 2 * x);
    }
    upsampleRowH2V2Portable(nearRow, farRow, n, x, n, out);
  }

  static void upsampleH2(const uint8_t* row, int n, uint8_t* out) {
    const Reg one = L::splat(1), two = L::splat(2);
    upsampleRowH2Portable(row, n, 0, 1, out);
    int x = 1;
    for (; x + L::Width < n; x += L::Width) {
      Reg m3 = times3(L::widen(row + x));
      Reg even = L::template shr<2>(L::add(L::add(m3, L::widen(row + x - 1)), one));
      Reg odd = L::template shr<2>(L::add(L::add(m3, L::widen(row + x + 1)), two));
      L::storeInterleaved(even, odd, out + 2 * x);
    }
    upsampleRowH2Portable(row, n, x, n, out);
  }
};

}  // namespace jpegdec
