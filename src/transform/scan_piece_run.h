// What the decoders in pieces share (into the store, scan_pieces.cpp; as copied symbols,
// coded_copy_pieces.cpp): the cut of the data, one piece's run from its start until it meets the
// next piece, and the join that brings each piece into step with the one before.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/worker_pool.h"
#include "transform/scan_decoder_internal.h"

namespace pieces {

// Where an MCU starts, the same whichever run reached it: the bit address of its first bit (the
// partly taken byte's unread bits counted back from the position after it).
inline uint64_t placeOf(const scanbits::ScanReader& r) {
  return 8 * uint64_t(scanbits::takenPosition(r)) - uint64_t(r.bits & 7);
}

// An MCU boundary a run passed.
struct Boundary {
  uint64_t place;
  int64_t mcu;        // local index of the MCU that starts here
  int32_t preds[4];   // the predictors there, relative to the run's start
};

struct Piece {
  // Set before the run.
  size_t cut = 0;           // where the run starts (a guess, or the byte after a restart marker)
  size_t markerAt = 0;      // at restarts: where the marker before the piece stands
  int restartNumber = 0;    // at restarts: n of the next RSTn the run expects
  bool guessed = false;     // started at a guess: DCs relative to the run's start
  size_t headEnd = 0;       // guessed: the boundaries before this byte form the head
  size_t tailFrom = 0;      // the boundaries from this byte (the next piece's cut) form the tail
  size_t tailEnd = 0;       // ... up to this one, where the run ends
  // What the run saw.
  std::vector<Boundary> head, tail;
  std::atomic<bool> headDone{false}, done{false};
  std::atomic<int64_t> mcus{0};  // MCUs decoded since the run's start (by whole rows while it runs)
  bool failed = false;           // the MCU after the last one decoded did not decode
  bool lost = false;             // guessed: no start within the head decoded
  bool inStep = false;           // ended on meeting the next piece's start
  scanbits::ScanReader end{};    // after the last MCU decoded
  // The join: global MCU = base + local, in step for local from .. until - 1.
  bool joined = false;
  int64_t base = 0, from = 0, until = 0;
  int32_t offset[4] = {0, 0, 0, 0};  // true predictor = relative + offset, modulo 2^16
};

struct PieceScan {
  ScanDecoder* d;
  const uint8_t* data;
  size_t size;
  size_t begin, end;         // the entropy-coded data
  int n;
  Piece* piece;
  int blocksPerMcu;
  int order[scanbits::McuBlockLimit];  // the component of each block of an MCU
  int64_t total;             // MCUs of the scan
  int32_t columns, rows;
  int joined = 0;            // pieces 0..joined are joined
  bool joinFailed = false;
  int32_t reported = -1;
};

// Sets c up for the decoder's scan and cuts its data into pieces at the limits of scanPieceLimits
// (piecesPerThread: 0 for the limits' own): false where pieces do not apply (one thread, a small
// scan, more blocks per MCU than baseline).
bool cutScanIntoPieces(ScanDecoder* d, PieceScan& c, std::vector<Piece>& pieces, int piecesPerThread = 0);

// Decodes piece k from its start until it meets the next piece, its tail window ends, an MCU fails
// or (the last piece) the data does. The sink keeps what each MCU holds: reset() before each start,
// room() before each MCU (false: memory short), take(reader) decodes one MCU (false: it failed).
template <class Sink>
void runPiece(PieceScan& c, int k, Sink& sink) {
  using namespace scanbits;
  Piece& p = c.piece[k];
  Piece* next = k + 1 < c.n ? &c.piece[k + 1] : nullptr;
  const int32_t interval = c.d->restartInterval;
  JpegError error = 0;
  int32_t preds[4];
  size_t start = p.cut;
  int64_t local = 0;
  bool stopped = false;  // cancelled, or memory ran short
  for (;;) {  // one start, and a new one a byte on after a guess fails inside its head
    p.mcus.store(0, std::memory_order_relaxed);
    p.head.clear();
    p.tail.clear();
    sink.reset();
    p.failed = false;
    std::memset(preds, 0, sizeof preds);
    ScanReader r{&error, preds, c.data, c.size, start, 0, 0};
    p.end = r;
    int restartNumber = p.restartNumber;
    int32_t sinceRestart = 0;
    bool headOpen = p.guessed;
    size_t j = 0;  // the next piece's head boundary to compare with
    const int64_t most = c.total + 1;  // past any true part: the data goes on beyond the scan
    for (local = 0;; ++local) {
      if (local % c.columns == 0 && local) {
        p.mcus.store(local, std::memory_order_relaxed);
        workerMadeProgress();
        if (workerCallCancelled()) {
          p.failed = stopped = true;
          break;
        }
      }
      if (interval > 0 && sinceRestart == interval) {
        size_t at = restartMarkerPosition(r);
        if (next && at == next->markerAt) {  // the next piece starts behind this marker
          p.tail.push_back(Boundary{8 * uint64_t(at), local, {0, 0, 0, 0}});
          p.inStep = c.data[at + 1] == 0xD0 + restartNumber;
          p.failed = !p.inStep;  // not the marker in turn: the serial decoder fails here
          break;
        }
        if (!restartAt(r, &restartNumber)) {
          p.failed = true;
          break;
        }
        sinceRestart = 0;
      }
      if (headOpen || (next && interval <= 0 && r.pos + 16 >= p.tailFrom)) {
        Boundary b{placeOf(r), local, {preds[0], preds[1], preds[2], preds[3]}};
        if (headOpen && b.place < 8 * uint64_t(p.headEnd)) {
          p.head.push_back(b);
        } else if (headOpen) {
          headOpen = false;
          p.headDone.store(true, std::memory_order_release);
        }
        if (next && interval <= 0 && b.place >= 8 * uint64_t(p.tailFrom)) {
          if (b.place >= 8 * uint64_t(p.tailEnd)) break;
          p.tail.push_back(b);
          if (next->headDone.load(std::memory_order_acquire)) {
            const std::vector<Boundary>& h = next->head;
            while (j < h.size() && h[j].place < b.place) ++j;
            if (j < h.size() && h[j].place == b.place) {
              p.inStep = true;
              break;
            }
          }
        }
      }
      if (local >= most + static_cast<int64_t>(p.head.size())) break;
      if (!sink.room()) {
        p.failed = stopped = true;
        break;
      }
      if (!sink.take(r)) {
        p.failed = true;
        break;
      }
      ++sinceRestart;
      p.end = r;
    }
    if (!(p.failed && headOpen)) break;
    if (stopped) {
      p.lost = true;
      break;
    }
    // A guess that fell into garbage: again a byte after the last boundary passed.
    start = (p.head.empty() ? start : size_t(p.head.back().place / 8)) + 1;
    if (start < c.size && c.data[start - 1] == 0xFF) ++start;
    if (start + 1 >= p.headEnd || start >= c.size) {
      p.lost = true;
      break;
    }
  }
  p.mcus.store(local, std::memory_order_relaxed);
  if (!p.lost) p.headDone.store(true, std::memory_order_release);
  p.done.store(true, std::memory_order_release);
}

// Joins every piece that can be joined now (each brought into step with the one before).
void joinReady(PieceScan& c);
// Once every run is done: the last pieces joined and checked to end exactly after the scan's last
// MCU; false where a piece is out of step or the data does not end so.
bool finishPieceJoin(PieceScan& c);
// The last row known to be decoded in step (-1: none yet).
int32_t rowsKnownInStep(const PieceScan& c);
// The rows known to be decoded in step, reported as stage 0 on the calling thread (a poll function
// of runWorkerTasks, its context the PieceScan).
bool reportPieces(void* context);

}  // namespace pieces
