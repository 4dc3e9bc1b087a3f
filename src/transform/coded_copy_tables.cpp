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

uint64_t groupEntry(const HuffmanTable& table, const Code* codes, uint32_t x) {
  uint32_t at = 0, advance = 0, mask = 0, values = 0;
  uint64_t flags = 0, fields = 0;
  bool open = false;
  while (at < uint32_t(GroupBits) && values < uint32_t(GroupValues)) {
    const int left = GroupBits - int(at);
    int length = 0;
    const int symbol = symbolAtStart(table, x & ((1u << left) - 1), left, &length);
    if (symbol < 0) break;
    const uint32_t code = (x >> (left - length)) & ((1u << length) - 1);
    if ((codes[symbol] & CodeLengthMask) != uint32_t(length) || (codes[symbol] >> 8) != code) break;
    const uint32_t size = uint32_t(symbol) & 15, run = uint32_t(symbol) >> 4;
    if (size == 0 && symbol != SymbolEob && symbol != SymbolZrl) break;
    if (at + uint32_t(length) + size > uint32_t(GroupBits)) break;
    if (symbol == SymbolEob) {
      if (open) break;
      at += uint32_t(length);
      flags |= GroupEnd;
      break;
    }
    const uint32_t step = symbol == SymbolZrl ? 16 : run + 1;
    if (advance + step > 64) break;
    at += uint32_t(length) + size;
    if (symbol == SymbolZrl) {
      open = true;
    } else {
      open = false;
      flags |= GroupHasValue;
      mask |= ((1u << size) - 1) << (GroupBits - at);
      fields |= uint64_t((advance + run) | at << 6) << (10 * values);
      ++values;
    }
    advance += step;
  }
  if (at == 0) return 0;
  for (uint32_t j = values; j < uint32_t(GroupValues); ++j)  // no bits: as the last value's end
    fields |= uint64_t(values ? (fields >> (10 * (values - 1)) >> 6 & 15) << 6 : 0) << (10 * j);
  if (open) flags |= GroupOpen;
  return at | advance << 8 | flags | uint64_t(mask) << (32 - GroupBits) | fields << 32;
}

}  // namespace

void buildGroupTable(GroupTable* g, const HuffmanTable& table, const Code* codes) {
  for (uint32_t x = 0; x < (1u << GroupBits); ++x) {
    const uint64_t e = groupEntry(table, codes, x);
    const uint64_t first = e >> 32 & 63, second = e >> 42 & 63;
    const uint32_t mask = uint32_t(e) & GroupMask, firstEnd = uint32_t(e >> 38 & 15);
    const uint32_t secondBits = mask & (firstEnd ? ~0u >> firstEnd : ~0u);
    g->signs[x] = mask | first | second << 6 | uint64_t(secondBits) << 32;
    g->steps[x] = uint16_t((e & 15) | (e >> 8 & 127) << 4 | (e >> 15 & 7) << 11);
  }
}

}  // namespace codedcopy
