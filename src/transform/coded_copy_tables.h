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

// Whole symbols read in one lookup of a GroupBits-bit prefix (built as one word: bits 0-5 their code
// and value bits together, 0 where none fits and symbols go one at a time; 8-14 the zig-zag positions
// they advance; the flags below; 20-31 the mask of their value bits, the prefix's first bit at bit 31;
// from bit 32, for each value its position past the first symbol's in 6 bits and where its bits end
// in the prefix in 4). A group stops before a symbol the encoder would write otherwise, at an EOB,
// after GroupValues values and before the positions would pass 64.
enum : int { GroupBits = 12, GroupValues = 2 };
enum : uint64_t { GroupEnd = 1u << 15, GroupOpen = 1u << 16, GroupHasValue = 1u << 17, GroupMask = ~0u << (32 - GroupBits) };
enum : uint32_t { StepEnd = 1u << 11, StepOpen = 1u << 12, StepHasValue = 1u << 13 };
struct GroupTable {
  uint16_t steps[1 << GroupBits];  // what the reading needs: the bits (0-3), the advance (4-10), the flags (11-13)
  // What the signs need: the value bits' mask (GroupMask's place), the first and second values'
  // positions past the first symbol's (bits 0-5, 6-11), and from bit 32 the second value's bits.
  uint64_t signs[1 << GroupBits];
};

void buildGroupTable(GroupTable* g, const HuffmanTable& table, const Code* codes);

// The value bits of a group whose signs change, as its mask (GroupMask's place), its first symbol
// at zig-zag position k.
inline uint32_t groupFlips(uint64_t signs, const uint32_t* flip, uint32_t k) {
  const uint32_t mask = uint32_t(signs) & GroupMask, second = uint32_t(signs >> 32);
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
