// The copy's lookup tables over a prefix of the coded data: one symbol with its value bits, and up to
// two values' whole symbols at once with where their value bits lie, each only for codes the encoder writes.
#pragma once
#include <cstdint>

#include "transform/scan_decoder_internal.h"
#include "transform/scan_encoder_internal.h"

namespace codedcopy {

using scanbits::Code;
using scanbits::Lookahead;
using scanbits::LookaheadBits;
using scanbits::LongCode;
using scanbits::PastLongestCode;
using scanbits::windowProbe;

// One lookup per LookaheadBits-bit prefix: the kind (bits 0-2), code length (3-7), magnitude size
// (8-12), run (13-16), and the code and magnitude bits together (17-21; at most 31, which the buffer
// of at least 32 bits holds).
enum : uint32_t { KindLong = 0, KindValue = 1, KindEnd = 2, KindZeroRun = 3, KindRefused = 4 };
struct CopyTable {
  uint32_t entries[1 << LookaheadBits];
};

// The table of one symbol per prefix, for the encoder's codes.
void buildCopyTable(CopyTable* table, const Lookahead& look, const Code* codes);

// Whole symbols read in one lookup of a GroupBits-bit prefix, with at most a given number of values
// among them: a group stops before a symbol the encoder would write otherwise, at an EOB, after
// those values and before the zig-zag positions would pass 64.
enum : int { GroupBits = 12 };
enum : uint32_t { GroupMask = ~0u << (32 - GroupBits), StepEnd = 1u << 11, StepOpen = 1u << 12, StepHasValue = 1u << 13 };
struct GroupTable {
  // What the reading needs: their code and value bits together (bits 0-3; 0 where none fits and the
  // symbols go one at a time), the positions they advance (4-10), and whether they end with an EOB,
  // end with a ZRL, hold a value (11, 12, 13).
  uint16_t steps[1 << GroupBits];
  // What the signs need: their value bits (GroupMask's place, the prefix's first bit at bit 31), the
  // positions of the first and second values past the first symbol's (bits 0-5, 6-11), and where in
  // the prefix the first value's bits end (12-15).
  uint32_t signs[1 << GroupBits];
};

void buildGroupTable(GroupTable* table, const HuffmanTable& huffman, const Code* codes, int values);

// The value bits whose signs change, of a group of up to two values starting at zig-zag position k.
inline uint32_t groupFlips(uint32_t signs, const uint32_t* flip, uint32_t k) {
  const uint32_t mask = signs & GroupMask, second = mask & (~0u >> (signs >> 12 & 15));
  return (flip[k + (signs & 63)] & (mask ^ second)) | (flip[k + (signs >> 6 & 63)] & second);
}

// The symbol whose code starts the left-aligned bits w (16 or more of them) and the code's length;
// -1 where none does.
inline int symbolOf(const Lookahead& look, const HuffmanTable& table, uint64_t w, int* length) {
  const uint16_t entry = look.entries[w >> (64 - LookaheadBits)];
  if (entry == PastLongestCode) return -1;
  if (entry != LongCode) {
    *length = entry >> 8;
    return entry & 0xFF;
  }
  for (int L = LookaheadBits + 1; L <= 16; ++L) {
    const int s = windowProbe(table, L, uint32_t(w >> (64 - L)));
    if (s >= 0) {
      *length = L;
      return s;
    }
    if (s == -2) return -1;
  }
  return -1;
}

}  // namespace codedcopy
