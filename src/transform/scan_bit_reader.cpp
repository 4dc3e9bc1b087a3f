// The slow steps of the scan decoder's bit reader: bit by bit next to markers and the end of the data
// (markers refused), the window walk, and the lookahead tables.
#include "transform/scan_bit_reader.h"

namespace scanbits {

void buildLookahead(Lookahead* look, const HuffmanTable& table) {
  for (uint32_t x = 0; x < (1u << LookaheadBits); ++x) {
    uint16_t entry = LongCode;
    for (int L = 1; L <= LookaheadBits; ++L) {
      int r = windowProbe(table, L, x >> (LookaheadBits - L));
      if (r == -2) {
        entry = PastLongestCode;
        break;
      }
      if (r >= 0) {
        entry = static_cast<uint16_t>((L << 8) | r);
        break;
      }
    }
    look->entries[x] = entry;
  }
}

// The next bit as a byte-at-a-time reader takes it (see the header).
int slowBit(ScanReader& r) {
  if (r.bits == 0) {
    if (r.pos >= r.size) {
      *r.error = JpegErrorScanEnd;
      return -1;
    }
    int b = r.data[r.pos++];
    if (b == 0xFF) {
      if (r.pos >= r.size) {
        *r.error = JpegErrorScanEnd;
        return -1;
      }
      if (r.data[r.pos++] != 0x00) {
        *r.error = JpegErrorMarker;
        return -1;
      }
    }
    r.buffer = uint64_t(b) << 56;
    r.bits = 8;
  }
  int bit = static_cast<int>(r.buffer >> 63);
  dropBits(r, 1);
  return bit;
}

// n bits (most significant first) through slowBit; -1 on failure.
int32_t slowBits(ScanReader& r, int n) {
  int32_t value = 0;
  for (int i = 0; i < n; ++i) {
    int bit = slowBit(r);
    if (bit < 0) return -1;
    value = 2 * value + bit;
  }
  return value;
}

// The position after the last byte the reader has taken (the byte whose bits are partly unread
// counts as taken; whole unread bytes in the buffer do not, a data 0xFF among them stands for two).
size_t takenPosition(const ScanReader& r) {
  int whole = r.bits >> 3;
  uint64_t rest = r.buffer << (r.bits & 7);
  size_t position = r.pos - static_cast<size_t>(whole);
  for (int i = 0; i < whole; ++i)
    if (((rest >> (56 - 8 * i)) & 0xFF) == 0xFF) --position;
  return position;
}

// The same walk bit by bit, for symbols next to a marker or the end of the data.
int slowSymbol(ScanReader& r, const HuffmanTable& table) {
  uint32_t code = 0;
  for (int L = 1; L <= 16; ++L) {
    int bit = slowBit(r);
    if (bit < 0) return SymbolFailed;
    code = 2 * code + static_cast<uint32_t>(bit);
    int s = windowProbe(table, L, code);
    if (s >= 0) return s;
    if (s == -2) {
      *r.error = JpegErrorValue;
      return SymbolFailed;
    }
  }
  return SymbolFailed;
}

}  // namespace scanbits
