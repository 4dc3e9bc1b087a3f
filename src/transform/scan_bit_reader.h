// The scan decoder's bit reader and Huffman symbol steps (ITU-T T.81 F.2.2.3): a 64-bit buffer that
// never runs past a marker, lookahead tables, and the byte-at-a-time steps used next to markers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "jpeg/jpeg_file.h"
#include "transform/transform.h"

namespace scanbits {

// ---- Tables -------------------------------------------------------------------------------------

enum : int {
  LookaheadBits = 10,
  SymbolFailed = -1,  // decoding stops; the error code (if any) is set
};
enum : uint16_t {
  LongCode = 0,              // no code of at most LookaheadBits bits: continue the window walk
  PastLongestCode = 0xFFFF,  // the bits run past the table's longest code
};

// For each LookaheadBits-bit prefix: (code length << 8) | symbol, LongCode or PastLongestCode.
struct Lookahead {
  uint16_t entries[1 << LookaheadBits];
};

// One step of the table's window walk (Huffman table records): the symbol that the L-bit string w
// completes, -1 when it completes none yet, -2 when the table has no window of that length.
// Entries outside the lookup array (only tables that break the prefix rule reach them) complete none.
inline int windowProbe(const HuffmanTable& table, int length, uint32_t w) {
  const HuffmanWindow& window = table.windows[length - 1];
  if (window.mask == 0) return -2;
  int64_t index = int64_t(window.offset) + int64_t(w & uint32_t(window.mask));
  if (index < 0 || index >= HuffmanLookupSize) return -1;
  return table.lookup[index];
}

// The lookahead of a table: for each LookaheadBits-bit prefix, the code it starts or why none.
void buildLookahead(Lookahead* look, const HuffmanTable& table);

// ---- Bit reader ---------------------------------------------------------------------------------

struct ScanReader {
  JpegError* error;     // where a failure's code goes
  int32_t* predictors;  // the DC predictors of the scan's components
  const uint8_t* data;  // the whole file
  size_t size;
  size_t pos;           // next byte to fetch
  uint64_t buffer;      // unread bits, left-aligned; bits below them are zero
  int bits;             // number of unread bits
};

inline uint64_t loadBigEndian64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return __builtin_bswap64(v);
#else
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
  uint64_t r = 0;
  for (int i = 0; i < 8; ++i) r = (r << 8) | b[i];
  return r;
#endif
}

// Fills the buffer to at least 57 bits, stopping before any marker and at the end of the data.
inline void fillBuffer(ScanReader& r) {
  if (r.bits > 56) return;
  if (r.pos + 8 <= r.size) {
    uint64_t word = loadBigEndian64(r.data + r.pos);
    uint64_t inverted = ~word;  // a 0xFF byte of word is a zero byte here
    if (((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull) == 0) {
      int take = (64 - r.bits) >> 3;
      int keep = r.bits + 8 * take;
      uint64_t added = word >> r.bits;
      if (keep < 64) added &= ~0ull << (64 - keep);
      r.buffer |= added;
      r.bits = keep;
      r.pos += static_cast<size_t>(take);
      return;
    }
  }
  while (r.bits <= 56 && r.pos < r.size) {
    uint8_t b = r.data[r.pos];
    if (b == 0xFF) {
      if (r.pos + 1 >= r.size || r.data[r.pos + 1] != 0x00) return;  // a marker or the end
      r.pos += 2;
    } else {
      r.pos += 1;
    }
    r.buffer |= uint64_t(b) << (56 - r.bits);
    r.bits += 8;
  }
}

inline uint32_t peekBits(const ScanReader& r, int n) { return static_cast<uint32_t>(r.buffer >> (64 - n)); }
inline void dropBits(ScanReader& r, int n) {
  r.buffer <<= n;
  r.bits -= n;
}

// The next bit as a byte-at-a-time reader takes it: a new byte is fetched only when the buffer is
// empty; 0xFF 0x00 is a data 0xFF, a marker is JpegErrorMarker (a restart marker too: where bits are
// still needed it means lost data, which no decoder reads back in step) and the end of the file
// JpegErrorScanEnd.
// -1 on failure.
int slowBit(ScanReader& r);

// n bits (most significant first) through slowBit; -1 on failure.
int32_t slowBits(ScanReader& r, int n);

// The position after the last byte the reader has taken (the byte whose bits are partly unread
// counts as taken; whole unread bytes in the buffer do not, a data 0xFF among them stands for two).
size_t takenPosition(const ScanReader& r);

// ---- Symbols -----------------------------------------------------------------------------------

// A symbol through the lookahead, the buffer holding at least 32 bits (no marker among them).
inline int fastSymbol(ScanReader& r, const Lookahead& look, const HuffmanTable& table) {
  uint16_t entry = look.entries[peekBits(r, LookaheadBits)];
  if (entry != LongCode && entry != PastLongestCode) {
    dropBits(r, entry >> 8);
    return entry & 0xFF;
  }
  if (entry == LongCode) {
    for (int L = LookaheadBits + 1; L <= 16; ++L) {
      int s = windowProbe(table, L, peekBits(r, L));
      if (s >= 0) {
        dropBits(r, L);
        return s;
      }
      if (s == -2) goto pastLongestCode;
    }
    return SymbolFailed;  // nothing matches within 16 bits: no error code
  }
pastLongestCode:  // running past the longest code of a table is invalid data
  *r.error = JpegErrorValue;
  return SymbolFailed;
}

// The same walk bit by bit, for symbols next to a marker or the end of the data.
int slowSymbol(ScanReader& r, const HuffmanTable& table);

// Runs a slow step on a copy of the reader, so that the caller's reader never has its address taken
// and its buffer stays in registers on the fast path.
template <typename Step>
inline auto onCopy(ScanReader& r, Step step) -> decltype(step(r)) {
  ScanReader copy = r;
  auto result = step(copy);
  r = copy;
  return result;
}

// T.81 F.2.2.1 EXTEND of a size-bit magnitude field.
inline int32_t extend(int32_t value, int size) {
  return value < (int32_t(1) << (size - 1)) ? value - (int32_t(1) << size) + 1 : value;
}

}  // namespace scanbits
