// The copy's plain bits: the coded data ahead of the reader with its stuffed bytes taken out, read
// by bit position, the bit string of copied symbols written without branches, and a block's copy over them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "transform/coded_copy_tables.h"

namespace codedcopy {

using scanbits::ScanReader;

// The AC symbols of a row as one string of bits, most significant first, written 8 bytes at a time.
struct BitPack {
  uint8_t* byte;  // holding the next bit
  uint64_t acc;   // its byte's first `count` bits at the top, zeros below
  int count;      // 0..7
};

inline void storeBigEndian64(uint8_t* p, uint64_t v) {
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
#else
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (56 - 8 * i));
#endif
}

// Appends the n bits (1..32, clean above n) with no branch: the 8 bytes from the current one are
// written each time (the buffer has a word to spare behind the last filled one).
inline void pack(BitPack& b, uint32_t bits, int n) {
  b.acc |= uint64_t(bits) << (64 - n) >> b.count;
  b.count += n;
  storeBigEndian64(b.byte, b.acc);
  b.byte += b.count >> 3;
  b.acc <<= b.count & ~7;
  b.count &= 7;
}

// A symbol read some other way (past the lookahead, next to a marker, or coded otherwise than the
// encoder codes it) and its value bits, appended with the encoder's code: its step in the block at
// position k (and the ZRL state), or Refused where the encoder would write other symbols.
enum class SymbolStep { Next, End, Refused };
inline SymbolStep encoderSymbol(int rs, uint32_t bits, const Code* codes, const uint32_t* flip, int& k,
                                bool& zeroRunOpen, BitPack& t) {
  const Code code = codes[rs];
  if (code & scanbits::CodeAbsent) return SymbolStep::Refused;
  const uint32_t length = code & scanbits::CodeLengthMask, size = uint32_t(rs) & 15;
  if (size == 0) {
    pack(t, code >> 8, int(length));
    if (rs == scanbits::SymbolEob) return zeroRunOpen ? SymbolStep::Refused : SymbolStep::End;
    k += 16;
    if (rs != scanbits::SymbolZrl || k > 63) return SymbolStep::Refused;
    zeroRunOpen = true;
    return SymbolStep::Next;
  }
  k += rs >> 4;
  if (k > 63) return SymbolStep::Refused;
  pack(t, (code >> 8) << size | (bits ^ (flip[k] & ((1u << size) - 1))), int(length + size));
  ++k;
  zeroRunOpen = false;
  return SymbolStep::Next;
}

// The entropy-coded data ahead of the reader as plain bits: the reader's buffered bits, then the
// file's bytes up to a marker, the end of the file or ChunkBytes, each 0xFF 0x00 as one 0xFF byte.
// Symbols are read from it by bit position with one unaligned load each; a block is read from it
// only where the chunk holds BlockBytes more, so that every bit it reads is data.
enum : size_t { ChunkBytes = 1 << 17, BlockBytes = 320, ChunkPadding = 16 };
struct CleanChunk {
  uint8_t* bytes;       // head + ChunkBytes + ChunkPadding (zeros past the data)
  uint32_t* stuffed;    // the indices in bytes of those 0xFF bytes written as 0xFF 0x00, rising
  size_t stuffedCount;
  size_t length;        // bytes of data
  size_t head;          // of them from the reader's buffer, the rest from rawStart on
  size_t rawStart;
  bool final;           // the data ends at a marker or the end of the file
};

// Takes the data from the reader on into the chunk; *bit is where the reader's next bit is in it.
void makeChunk(CleanChunk& c, const ScanReader& r, uint64_t* bit);
// The reader at bit `bit` of the chunk; *cursor (the stuffed bytes below it so far) moves on.
void chunkReader(const CleanChunk& c, uint64_t bit, size_t* cursor, ScanReader& r);

// Copies a block over plain data from *at on: its DC difference into *dcDiff, then its AC symbols
// appended to *pack as the encoder writes them for the transformed coefficients (copyAcSymbols's
// checks), several symbols per lookup; false where the reader's copy may refuse the block or fail
// (*at and *pack then as they were). AllFlip: every AC value changes sign.
template <bool AllFlip>
bool cleanBlock(const uint8_t* bytes, uint64_t* at, const scanbits::ComponentDecoder& cd, const GroupTable& groups,
                const CopyTable& table, const uint32_t* flip, const Code* codes, BitPack* pack, int32_t* dcDiff);

}  // namespace codedcopy
