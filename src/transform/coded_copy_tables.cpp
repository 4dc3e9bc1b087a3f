// Builds the copy's lookup tables: for each prefix, the symbol its code starts or the whole symbols it
// holds, refusing codes the encoder would write otherwise (a symbol listed twice in its table).
#include "transform/coded_copy_tables.h"

using namespace scanbits;

namespace codedcopy {

void buildCopyTable(CopyTable* table, const Lookahead& look, const Code* codes) {
  for (uint32_t x = 0; x < (1u << LookaheadBits); ++x) {
    uint16_t entry = look.entries[x];
    table->entries[x] = KindLong;
    if (entry == LongCode || entry == PastLongestCode) continue;
    uint32_t length = entry >> 8, symbol = entry & 0xFF;
    // A code the encoder writes otherwise (a symbol listed twice) is written with the encoder's code.
    if ((codes[symbol] & CodeLengthMask) != length || (codes[symbol] >> 8) != (x >> (LookaheadBits - length))) continue;
    uint32_t size = symbol & 15, run = symbol >> 4;
    uint32_t kind = KindValue;
    if (size == 0) kind = symbol == SymbolEob ? KindEnd : symbol == SymbolZrl ? KindZeroRun : KindRefused;
    table->entries[x] = kind | length << 3 | size << 8 | run << 13 | (length + size) << 17;
  }
}

namespace {

// The symbol of table whose code starts the `bits`-bit string x (of length at most 16), and the
// code's length; -1 when none is complete within it.
int symbolAtStart(const HuffmanTable& table, uint32_t x, int bits, int* length) {
  for (int L = 1; L <= bits; ++L) {
    int s = windowProbe(table, L, x >> (bits - L));
    if (s == -2) return -1;
    if (s >= 0) {
      *length = L;
      return s;
    }
  }
  return -1;
}

// The whole symbols at the start of prefix x, at most `values` values among them.
struct Group {
  uint32_t bits, advance, mask;  // mask: GroupBits-bit, the prefix's first bit highest
  uint32_t firstValue, secondValue, firstEnd;  // positions past the first symbol's; the first's bits' end
  bool end, open, hasValue;
};

Group groupAt(const HuffmanTable& table, const Code* codes, uint32_t x, int values) {
  Group g{};
  int taken = 0;
  while (g.bits < uint32_t(GroupBits) && taken < values) {
    const int left = GroupBits - int(g.bits);
    int length = 0;
    const int symbol = symbolAtStart(table, x & ((1u << left) - 1), left, &length);
    if (symbol < 0) break;
    const uint32_t code = (x >> (left - length)) & ((1u << length) - 1);
    if ((codes[symbol] & CodeLengthMask) != uint32_t(length) || (codes[symbol] >> 8) != code) break;
    const uint32_t size = uint32_t(symbol) & 15, run = uint32_t(symbol) >> 4;
    if (size == 0 && symbol != SymbolEob && symbol != SymbolZrl) break;
    if (g.bits + uint32_t(length) + size > uint32_t(GroupBits)) break;
    if (symbol == SymbolEob) {
      if (g.open) break;
      g.bits += uint32_t(length);
      g.end = true;
      break;
    }
    const uint32_t step = symbol == SymbolZrl ? 16 : run + 1;
    if (g.advance + step > 64) break;
    g.bits += uint32_t(length) + size;
    g.open = symbol == SymbolZrl;
    if (!g.open) {
      g.mask |= ((1u << size) - 1) << (GroupBits - g.bits);
      if (!g.hasValue) {
        g.firstValue = g.advance + run;
        g.firstEnd = g.bits;
      } else if (taken == 1) {
        g.secondValue = g.advance + run;
      }
      g.hasValue = true;
      ++taken;
    }
    g.advance += step;
  }
  return g;
}

}  // namespace

void buildGroupTable(GroupTable* table, const HuffmanTable& huffman, const Code* codes, int values) {
  for (uint32_t x = 0; x < (1u << GroupBits); ++x) {
    const Group g = groupAt(huffman, codes, x, values);
    table->signs[x] = g.mask << (32 - GroupBits) | g.firstValue | g.secondValue << 6 | g.firstEnd << 12;
    table->steps[x] = uint16_t(g.bits | g.advance << 4 | uint32_t(g.end) << 11 | uint32_t(g.open) << 12 |
                               uint32_t(g.hasValue) << 13);
  }
}

}  // namespace codedcopy
