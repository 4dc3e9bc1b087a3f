// The copy's plain bits (coded_copy_plain.h): a chunk of the coded data unstuffed with memchr and
// mapped back to the reader, and a block copied over it with each lookup and the load of the next
// step's bits side by side, so that the chain from one symbol to the next is a load and a shift.
#include "transform/coded_copy_plain.h"

#include <algorithm>

using namespace scanbits;

namespace codedcopy {

void makeChunk(CleanChunk& c, const ScanReader& r, uint64_t* bit) {
  const int start = (8 - r.bits % 8) % 8;
  const uint64_t buffered = r.bits ? r.buffer >> start : 0;
  c.head = size_t(start + r.bits) / 8;
  for (size_t j = 0; j < c.head; ++j) c.bytes[j] = uint8_t(buffered >> (56 - 8 * j));
  *bit = uint64_t(start);
  c.rawStart = r.pos;
  c.stuffedCount = 0;
  c.final = false;
  size_t raw = r.pos, out = c.head;
  const size_t limit = c.head + ChunkBytes;
  while (out < limit) {
    const size_t want = std::min(limit - out, r.size - raw);
    if (want == 0) {
      c.final = true;
      break;
    }
    const void* mark = std::memchr(r.data + raw, 0xFF, want);
    const size_t run = mark ? size_t(static_cast<const uint8_t*>(mark) - (r.data + raw)) : want;
    std::memcpy(c.bytes + out, r.data + raw, run);
    out += run;
    raw += run;
    if (!mark) continue;
    if (raw + 1 >= r.size || r.data[raw + 1] != 0x00) {
      c.final = true;
      break;
    }
    c.stuffed[c.stuffedCount++] = uint32_t(out);
    c.bytes[out++] = 0xFF;
    raw += 2;
  }
  std::memset(c.bytes + out, 0, ChunkPadding);
  c.length = out;
}

void chunkReader(const CleanChunk& c, uint64_t bit, size_t* cursor, ScanReader& r) {
  const size_t i = size_t(bit >> 3);
  const int within = int(bit & 7);
  if (i < c.head) {
    const int left = int(c.head * 8 - bit);
    r.buffer = (loadBigEndian64(c.bytes + i) << within) & (left == 64 ? ~0ull : ~(~0ull >> left));
    r.bits = left;
    r.pos = c.rawStart;
    return;
  }
  while (*cursor < c.stuffedCount && c.stuffed[*cursor] < i) ++*cursor;
  const size_t raw = c.rawStart + (i - c.head) + *cursor;
  if (within == 0) {
    r.buffer = 0;
    r.bits = 0;
    r.pos = raw;
  } else {
    r.buffer = uint64_t(c.bytes[i]) << (56 + within);
    r.bits = 8 - within;
    r.pos = raw + 1 + (c.bytes[i] == 0xFF ? 1 : 0);
  }
}

namespace {

// 57 or more bits of plain data from bit on, left-aligned.
inline uint64_t bitsAt(const uint8_t* bytes, uint64_t bit) { return loadBigEndian64(bytes + (bit >> 3)) << (bit & 7); }

// The DC difference at *bit of plain data; false where the reader's step would not take it.
inline bool cleanDcDifference(const uint8_t* bytes, uint64_t& bit, const ComponentDecoder& cd, int32_t& diff) {
  const uint64_t w = bitsAt(bytes, bit);
  const int32_t e = cd.dcFast.entries[w >> (64 - LookaheadBits)];
  if (e & 15) {
    bit += uint64_t(e & 15);
    diff = e >> 16;
    return true;
  }
  int length = (e >> 4) & 15, s = e >> 16;
  if (!length) {
    s = symbolOf(cd.dcLook, *cd.dc, w, &length);
    if (s < 0 || s > 16) return false;
  }
  diff = s ? extend(int32_t((w << length) >> (64 - s)), s) : 0;
  bit += uint64_t(length + s);
  return true;
}

}  // namespace

template <bool AllFlip>
bool cleanBlock(const uint8_t* bytes, uint64_t* at, const ComponentDecoder& cd, const GroupTable& groups,
                const CopyTable& table, const uint32_t* flip, const Code* codes, BitPack* pack_, int32_t* dcDiff) {
  uint64_t bit = *at;
  if (!cleanDcDifference(bytes, bit, cd, *dcDiff)) return false;
  BitPack t = *pack_;
  const uint16_t* const steps = groups.steps;
  int k = 1;
  bool zeroRunOpen = false;  // a ZRL not yet followed by a coefficient
  uint64_t w = bitsAt(bytes, bit);  // from bit on: 25 bits or more
  while (k < 64) {
    const uint64_t ahead = bitsAt(bytes, bit);  // the same bits, 57 or more
    const uint32_t index = uint32_t(w >> (64 - GroupBits));
    const uint32_t g = steps[index];
    const int n = int(g & 15);
    const int next = k + int(g >> 4 & 127);
    // An EOB or a ZRL at its end needs a position left in the block: past the block, it is the
    // next block's DC code.
    if (n && next + int((g >> 11 | g >> 12) & 1) <= 64) {
      const uint32_t f = groups.signs[index];
      const uint32_t flips = AllFlip ? f & GroupMask : groupFlips(f, flip, uint32_t(k));
      pack(t, (uint32_t(w >> 32) ^ flips) >> (32 - n), n);
      bit += uint64_t(n);
      w = ahead << n;
      k = next;
      if (g & StepEnd) {
        if (!(g & StepHasValue) && zeroRunOpen) return false;
        *at = bit;
        *pack_ = t;
        return true;
      }
      if (g & StepOpen) zeroRunOpen = true;
      else if (g & StepHasValue) zeroRunOpen = false;
      continue;
    }
    const uint32_t e = table.entries[ahead >> (64 - LookaheadBits)];
    const uint32_t kind = e & 7;
    if (kind == KindValue) {
      k += (e >> 13) & 15;
      if (k > 63) return false;
      const uint32_t size = (e >> 8) & 31, m = (e >> 17) & 31;
      pack(t, uint32_t(ahead >> (64 - m)) ^ (flip[k] & ((1u << size) - 1)), int(m));
      bit += m;
      w = bitsAt(bytes, bit);
      ++k;
      zeroRunOpen = false;
      continue;
    }
    if (kind == KindEnd || kind == KindZeroRun) {
      const uint32_t length = (e >> 3) & 31;
      pack(t, uint32_t(ahead >> (64 - length)), int(length));
      bit += length;
      w = bitsAt(bytes, bit);
      if (kind == KindEnd) {
        if (zeroRunOpen) return false;
        *at = bit;
        *pack_ = t;
        return true;
      }
      k += 16;
      if (k > 63) return false;
      zeroRunOpen = true;
      continue;
    }
    if (kind == KindRefused) return false;
    // A code past the lookahead, or one the encoder writes otherwise: written with the encoder's code.
    int length = 0;
    const int rs = symbolOf(cd.acLook, *cd.ac, ahead, &length);
    if (rs < 0) return false;
    const uint32_t size = uint32_t(rs) & 15;
    const uint32_t value = size ? uint32_t((ahead << length) >> (64 - size)) : 0;
    bit += uint64_t(length) + size;
    w = bitsAt(bytes, bit);
    const SymbolStep step = encoderSymbol(rs, value, codes, flip, k, zeroRunOpen, t);
    if (step == SymbolStep::Refused) return false;
    if (step == SymbolStep::End) {
      *at = bit;
      *pack_ = t;
      return true;
    }
  }
  if (zeroRunOpen) return false;
  *at = bit;
  *pack_ = t;
  return true;
}

template bool cleanBlock<true>(const uint8_t*, uint64_t*, const ComponentDecoder&, const GroupTable&, const CopyTable&,
                               const uint32_t*, const Code*, BitPack*, int32_t*);
template bool cleanBlock<false>(const uint8_t*, uint64_t*, const ComponentDecoder&, const GroupTable&, const CopyTable&,
                                const uint32_t*, const Code*, BitPack*, int32_t*);

}  // namespace codedcopy
