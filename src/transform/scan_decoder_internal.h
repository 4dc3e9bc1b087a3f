// What the serial scan decoder and the decoding in pieces share: the per-component tables, the MCU
// step over a bit reader, the restart step, and the decoder's state.
#pragma once
#include <cstdint>

#include "transform/coefficient_store.h"
#include "transform/scan_bit_reader.h"
#include "transform/scan_window.h"
#include "transform/transform.h"

namespace scanbits {

// Symbol and magnitude bits in one lookup (see scan_decoder.cpp).
enum : int { EndOfBlock = 64 };
struct FastTable {
  int32_t entries[1 << LookaheadBits];
};
// One or two AC coefficients in one lookup (see scan_decoder.cpp).
enum : int { PairBits = 11 };
struct PairTable {
  uint32_t entries[1 << PairBits];
};

struct ComponentDecoder {
  const HuffmanTable* dc;
  const HuffmanTable* ac;
  Lookahead dcLook;
  Lookahead acLook;
  FastTable dcFast;
  FastTable acFast;
  PairTable acPairs;
  // Source zig-zag position -> its zig-zag position in the transformed block (bits 0-7) and -1 in
  // bits 16-31 when the coefficient changes sign, else 0 there.
  int32_t place[64];
  uint8_t at[64];      // the same places alone (bits 0-7 of place)
  int16_t sign[64];    // by transformed zig-zag position: -1 where the coefficient changes sign, else 0
  bool anySign;        // some sign changes
  int32_t blockColumns;  // source grid
  int32_t blockRows;
  int32_t h, v;
};

// The blocks of one MCU in coding order (or a group of McuBlockLimit of them) with their component.
enum : int { McuBlockLimit = 4 * 16 };
struct McuTargets {
  int count;
  int16_t* block[McuBlockLimit];
  int component[McuBlockLimit];
  uint64_t mask[McuBlockLimit];  // filled by decodeMcu: each block's nonzero places
  bool maskedOnly = false;       // only the masked places are read (every place is written)
};

// Decodes the blocks of mcu in turn at the reader's predictors; false on failure (error as set or none).
bool decodeMcu(ScanReader& io, const ComponentDecoder* components, McuTargets& mcu);

// At a due restart: the rest of the current byte is dropped; then the RSTn with n = *restartNumber
// (after fill bytes) must follow: another marker or data there means lost or damaged data (false,
// error set). The predictors start again and *restartNumber steps on.
bool restartAt(ScanReader& r, int* restartNumber);
// Where a due restart looks for its marker: the reader's taken position after any fill bytes.
size_t restartMarkerPosition(const ScanReader& r);

}  // namespace scanbits

struct ScanDecoder {
  JpegFile* file;
  scanbits::ScanReader reader;
  int ns;
  TransformFlags flags;
  bool cannotFill;          // more blocks than the data could code
  int32_t restartInterval;
  int32_t sinceRestart;     // MCUs since the last restart
  int restartNumber;        // n of the next RSTn
  JpegStream* window;       // the source's window the reader reads (scan_window.h), null for a held file
  int64_t windowReach, windowKept;  // the bytes one check covers; the bytes in front of the scan
  scanbits::ComponentDecoder components[ScanComponentSlots];
  int16_t mcuBlocks[scanbits::McuBlockLimit][64];  // one MCU on its way into the compact store
};

// Decodes the whole scan into the store in pieces on the worker threads (scan_pieces.cpp), when that
// pays: 1 done (the decoder's reader left after the scan's last MCU), 0 failed (cancelled, error 19),
// -1 left to the serial decoder, which then reports only the rows after *reportedRow (the last
// row reported, -1 for none), so that the reports keep rising and a damaged scan's last report is
// the serial one.
int decodeScanInPieces(ScanDecoder* d, CoefficientStore* store, int32_t* reportedRow);

namespace scanbits {

// At a restart interval: the rest of the current byte is dropped; then the RSTn next in turn (after
// fill bytes) must follow: another marker or data there means lost or damaged data (false, error set).
// The predictors start again.
inline bool restartIfDue(ScanDecoder* d, ScanReader& r) {
  if (d->restartInterval <= 0 || d->sinceRestart != d->restartInterval) return true;
  d->sinceRestart = 0;
  return coverRestart(d, r) && restartAt(r, &d->restartNumber);
}


// The DC difference of the next block of component c; false on failure (error code as set or none).
inline bool decodeDcDifference(ScanReader& r, const ComponentDecoder& c, int32_t& diff) {
  diff = 0;
  if (r.bits < 32) fillBuffer(r);
  if (r.bits >= 32) {
    int32_t e = c.dcFast.entries[peekBits(r, LookaheadBits)];
    int total = e & 15, length = (e >> 4) & 15;
    if (total) {
      dropBits(r, total);
      diff = e >> 16;
    } else if (length) {
      dropBits(r, length);
      int s = e >> 16;
      if (s) {
        diff = extend(static_cast<int32_t>(peekBits(r, s)), s);
        dropBits(r, s);
      }
    } else {
      int s = onCopy(r, [&](ScanReader& t) { return fastSymbol(t, c.dcLook, *c.dc); });
      if (s < 0) return false;
      if (s > 16) {
        *r.error = JpegErrorValue;
        return false;
      }
      if (s) {
        diff = extend(static_cast<int32_t>(peekBits(r, s)), s);
        dropBits(r, s);
      }
    }
  } else {
    int s = onCopy(r, [&](ScanReader& t) { return slowSymbol(t, *c.dc); });
    if (s < 0) return false;
    if (s > 16) {
      *r.error = JpegErrorValue;
      return false;
    }
    if (s) {
      int32_t bits = onCopy(r, [&](ScanReader& t) { return slowBits(t, s); });
      if (bits < 0) return false;
      diff = extend(bits, s);
    }
  }
  return true;
}

}  // namespace scanbits
