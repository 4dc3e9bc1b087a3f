// The scan encoder's bit writer and state, shared by the encoder and the copy of coded blocks: a
// 64-bit accumulator written out a word at a time with 0xFF stuffing (ITU-T T.81 F.1.2.3, B.1.1.5).
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "jpeg/jpeg_file.h"
#include "transform/transform.h"

struct BandOutput;

namespace scanbits {

enum : int { SymbolEob = 0x00, SymbolZrl = 0xF0 };
enum : size_t { OutputChunkSize = 1 << 18, OutputChunkMargin = 40 * 1024 };

// Number of bits of |v|, 0 for 0 (|v| below 2^30: coefficients and their differences).
inline int magnitudeCategory(int32_t v) {
  uint32_t a = static_cast<uint32_t>(v < 0 ? -v : v);
  return 31 - __builtin_clz(2 * a + 1);
}

// The n low bits of a value as written after its symbol (negative values minus one).
inline uint32_t magnitudeBits(int32_t v, int n) {
  return static_cast<uint32_t>(v + (v >> 31)) & ((uint32_t(1) << n) - 1);
}

// A symbol's code packed in one word: the code bits from bit 8 up, bit 7 set when the symbol has no
// code (it then writes nothing), the length in bits 0-4.
typedef uint32_t Code;
enum : uint32_t { CodeAbsent = 0x80, CodeLengthMask = 0x1F };
inline Code packCode(uint32_t bits, int length) {
  return length == 0 ? CodeAbsent : (bits << 8) | static_cast<uint32_t>(length);
}

struct ScanWriter {
  FILE* stream;
  BandOutput* band;  // coding one band into memory instead (stream null)
  uint8_t* chunk;
  size_t used;
  uint64_t pending;  // bits not yet written: the low 64 - free bits (bits above them are stale)
  int free;          // 1..64
  bool failed;
  uint32_t absent;   // CodeAbsent set once a symbol without a code was to be written
};

// Writes the chunk's bytes to the band's memory or the stream (scan_encoder.cpp); sets failed when
// that fails.
void flushChunk(ScanWriter& w);

// Flushes through a copy, so that the caller's writer never has its address taken (registers).
inline void flushFull(ScanWriter& w) {
  ScanWriter copy = w;
  flushChunk(copy);
  w = copy;
}

// Room for whatever one MCU (at most McuBlockLimit blocks of at most 600 bytes) or one restart can
// write, 0xFF stuffing included.
inline void makeRoom(ScanWriter& w) {
  if (w.used > OutputChunkSize - OutputChunkMargin) flushFull(w);
}

inline void writeByte(ScanWriter& w, uint8_t b) {
  w.chunk[w.used++] = b;
  if (b == 0xFF) w.chunk[w.used++] = 0x00;
}

// Eight complete bytes, most significant first, each 0xFF followed by 0x00.
inline void writeWord(ScanWriter& w, uint64_t word) {
  uint64_t inverted = ~word;  // a 0xFF byte of word is a zero byte here
  if (((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull) == 0) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(word >> (56 - 8 * i));
    std::memcpy(w.chunk + w.used, bytes, 8);
    w.used += 8;
  } else {
    for (int i = 0; i < 8; ++i) writeByte(w, uint8_t(word >> (56 - 8 * i)));
  }
}

inline void putBits(ScanWriter& w, uint64_t bits, int n) {  // n <= 56, bits clean above n
  int free = w.free - n;
  if (free > 0) {
    w.pending = (w.pending << n) | bits;
    w.free = free;
    return;
  }
  int over = -free;  // the low bits of `bits` that start the next word
  writeWord(w, (w.pending << w.free) | (bits >> over));
  w.pending = bits;
  w.free = 64 - over;
}

// Writes the whole bytes of the pending bits; returns how many bits are left (0..7).
inline int writeWholeBytes(ScanWriter& w) {
  makeRoom(w);
  int count = 64 - w.free;
  while (count >= 8) {
    writeByte(w, uint8_t(w.pending >> (count - 8)));
    count -= 8;
  }
  w.free = 64 - count;
  return count;
}

// Writes the whole bytes and completes a partly filled last byte with 1-bits.
inline void padToByte(ScanWriter& w) {
  int count = writeWholeBytes(w);
  if (count > 0) {
    int fill = 8 - count;
    writeByte(w, uint8_t((w.pending << fill) | ((1u << fill) - 1)));
  }
  w.pending = 0;
  w.free = 64;
}

// A symbol's code and its value's bits joined in one word (for one-byte stored values): the bits
// from bit 8 up, bit 7 set when the symbol has no code, their count in bits 0-4. Never 0 when made.
enum : uint32_t { JoinedAbsent = CodeAbsent, JoinedLengthMask = 0x1F };

inline void putSymbol(ScanWriter& w, Code code, int32_t value, int size) {
  w.absent |= code;
  int length = static_cast<int>(code & CodeLengthMask);
  putBits(w, (uint64_t(code >> 8) << size) | magnitudeBits(value, size), length + size);
}

}  // namespace scanbits

struct ScanEncoder {
  JpegFile* file;
  bool statisticsPass;
  int ns;
  ScanComponent components[ScanComponentSlots];
  int32_t predictors[ScanComponentSlots];
  int32_t restartInterval;
  int32_t sinceRestart;  // MCUs since the last restart marker
  int restartNumber;     // n of the next RSTn
  scanbits::ScanWriter writer;
  int64_t counts[HuffmanSlotCount][256];  // statistics pass
  scanbits::Code codes[HuffmanSlotCount][256];  // output pass
  // Output pass, for the AC tables of the scan: each run and stored byte joined (JoinedAbsent).
  uint32_t joined[4][16 * 256];
};

namespace scanbits {

// Writes the restart marker now due (padding the bits before it; in a band, noting what the join
// needs) and starts the predictors again.
void writeRestart(ScanEncoder* e, ScanWriter& w);

// Before each MCU: the restart marker when the interval is full. Through a copy, so that the
// caller's writer never has its address taken (registers).
inline void restartOutputIfDue(ScanEncoder* e, ScanWriter& w) {
  if (e->restartInterval <= 0 || e->sinceRestart != e->restartInterval) return;
  ScanWriter copy = w;
  writeRestart(e, copy);
  w = copy;
}

}  // namespace scanbits
