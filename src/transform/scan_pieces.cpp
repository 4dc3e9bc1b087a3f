// Decoding a transform's baseline scan in pieces on the worker threads. The entropy-coded data is
// cut into pieces: at restart markers where the scan has them (exact starts, predictors 0), else at
// guessed bytes, from which a decode soon falls into step with the decode of the piece before: the
// first MCU boundary both runs pass gives the piece's MCU index and its DC offsets. Every piece
// fills a store chunk of its own in decoding order (a guessed piece keeps its DCs in the wide form,
// so that they can be mended in place); a short pass then writes the store's index, mends the DCs,
// and copies the few groups that two pieces share into one place. Any damage, a piece that never
// falls into step, or memory running short leaves the scan to the serial decoder, which then gives
// the same bytes, error and last report. Progress stays on the calling thread and only counts MCUs
// known to be decoded in step, so a damaged scan never reports past the serial decoder's last row.
#include "transform/scan_pieces.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "base/worker_pool.h"
#include "jpeg/entropy_search.h"
#include "transform/block_planes.h"
#include "transform/scan_decoder_internal.h"
#include "transform/transform_timeline.h"

using namespace scanbits;

ScanPieceLimits& scanPieceLimits() {
  static ScanPieceLimits limits;
  return limits;
}

ScanPieceCounts& scanPieceCounts() {
  static ScanPieceCounts counts;
  return counts;
}

namespace {

// Where an MCU starts, the same whichever run reached it: the bit address of its first bit (the
// partly taken byte's unread bits counted back from the position after it).
inline uint64_t placeOf(const ScanReader& r) { return 8 * uint64_t(takenPosition(r)) - uint64_t(r.bits & 7); }

// An MCU boundary a run passed.
struct Boundary {
  uint64_t place;
  int64_t mcu;        // local index of the MCU that starts here
  int32_t preds[4];   // the predictors there, relative to the run's start
};

// A block of a group that two pieces share, to be copied into one place.
struct SplitBlock {
  int64_t index;
  const uint8_t* bytes;
  size_t size;
};

struct Piece {
  // Set before the run.
  size_t cut = 0;           // where the run starts (a guess, or the byte after a restart marker)
  size_t markerAt = 0;      // at restarts: where the marker before the piece stands
  int restartNumber = 0;    // at restarts: n of the next RSTn the run expects
  bool guessed = false;     // started at a guess: DCs stored wide, predictors relative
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
  ScanReader end{};              // after the last MCU decoded
  size_t used = 0;               // chunk bytes filled
  // Where each block lies in the chunk: from the start of its group of StoreGroupBlocks (counted
  // from the run's start), and where each group starts.
  std::vector<uint16_t> blockAt;
  std::vector<size_t> groupAt;
  // The join: global MCU = base + local, in step for local from .. until - 1.
  bool joined = false;
  int64_t base = 0, from = 0, until = 0;
  int32_t offset[4] = {0, 0, 0, 0};  // true predictor = relative + offset, modulo 2^16
  std::vector<SplitBlock> split;
};

struct Pieces {
  ScanDecoder* d;
  CoefficientStore* store;
  const uint8_t* data;
  size_t size;
  int n;
  Piece* piece;
  int blocksPerMcu;
  int order[McuBlockLimit];  // the component of each block of an MCU
  int64_t total;             // MCUs of the scan
  int32_t columns, rows;
  int joined = 0;            // pieces 0..joined are joined
  bool joinFailed = false;
  int32_t reported = -1;
};

// Decodes piece k into chunk k, from its start until it meets the next piece, its tail window
// ends, an MCU fails or (the last piece) the data does.
void runPiece(Pieces& c, int k) {
  Piece& p = c.piece[k];
  Piece* next = k + 1 < c.n ? &c.piece[k + 1] : nullptr;
  const int32_t interval = c.d->restartInterval;
  const size_t mcuBytes = size_t(c.blocksPerMcu) * CompactBlockLimit + 8;
  int16_t blocks[McuBlockLimit][64];
  McuTargets mcu;
  mcu.maskedOnly = true;  // packed by the mask
  mcu.count = c.blocksPerMcu;
  for (int i = 0; i < c.blocksPerMcu; ++i) {
    mcu.block[i] = blocks[i];
    mcu.component[i] = c.order[i];
  }
  JpegError error = 0;
  int32_t preds[4];
  size_t start = p.cut;
  int64_t local = 0;
  bool stopped = false;  // cancelled, or memory ran short
  for (;;) {  // one start, and a new one a byte on after a guess fails inside its head
    p.mcus.store(0, std::memory_order_relaxed);
    p.head.clear();
    p.tail.clear();
    p.blockAt.clear();
    p.groupAt.clear();
    p.used = 0;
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
      if (p.used + mcuBytes > c.store->chunks[k].size) {
        size_t size = c.store->chunks[k].size;
        if (!growStoreChunk(c.store, k, size + size / 2 + mcuBytes, p.used)) {
          p.failed = stopped = true;
          break;
        }
      }
      if (!decodeMcu(r, c.d->components, mcu)) {
        p.failed = true;
        break;
      }
      uint8_t* chunk = c.store->chunks[k].bytes;
      for (int i = 0; i < c.blocksPerMcu; ++i) {
        if (p.blockAt.size() % StoreGroupBlocks == 0) p.groupAt.push_back(p.used);
        p.blockAt.push_back(static_cast<uint16_t>(p.used - p.groupAt.back()));
        p.used += packStoredBlock(chunk + p.used, blocks[i], mcu.mask[i], p.guessed);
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

// Brings piece k into step with piece k - 1 (joined, its run done; piece k's head done).
bool joinPiece(Pieces& c, int k) {
  Piece& prev = c.piece[k - 1];
  Piece& p = c.piece[k];
  if (c.d->restartInterval > 0) {
    if (!prev.inStep || prev.tail.empty()) return false;
    const Boundary& t = prev.tail.back();
    prev.until = t.mcu;
    p.base = prev.base + t.mcu;
    p.from = 0;
  } else {
    if (p.lost) return false;
    size_t i = 0, j = 0;
    for (;;) {  // the first boundary both runs pass with the piece before in step
      if (i >= prev.tail.size() || j >= p.head.size()) return false;
      const Boundary& a = prev.tail[i];
      const Boundary& b = p.head[j];
      if (a.mcu < prev.from || a.place < b.place) {
        ++i;
      } else if (b.place < a.place) {
        ++j;
      } else {
        break;
      }
    }
    const Boundary& a = prev.tail[i];
    const Boundary& b = p.head[j];
    prev.until = a.mcu;
    p.base = prev.base + a.mcu - b.mcu;
    p.from = b.mcu;
    for (int s = 0; s < 4; ++s) p.offset[s] = int16_t(uint16_t(prev.offset[s] + a.preds[s] - b.preds[s]));
  }
  if (prev.until < prev.from || p.base + p.from > c.total) return false;
  p.joined = true;
  return true;
}

// Joins every piece that can be joined now.
void joinReady(Pieces& c) {
  while (!c.joinFailed && c.joined + 1 < c.n) {
    int k = c.joined + 1;
    bool ready = c.piece[k - 1].done.load(std::memory_order_acquire) &&
                 (c.d->restartInterval > 0 || c.piece[k].headDone.load(std::memory_order_acquire) ||
                  c.piece[k].done.load(std::memory_order_acquire));
    if (!ready) return;
    if (!joinPiece(c, k)) {
      c.joinFailed = true;
      return;
    }
    c.joined = k;
  }
}

// The rows known to be decoded in step, reported on the calling thread.
bool reportPieces(void* context) {
  Pieces& c = *static_cast<Pieces*>(context);
  joinReady(c);
  const Piece& f = c.piece[c.joined];
  int64_t decoded = f.mcus.load(std::memory_order_relaxed);
  int64_t known = f.base + (decoded > f.from ? decoded : f.from);
  int64_t row = std::min<int64_t>(known, c.total) / c.columns - 1;
  if (row > c.reported) c.reported = static_cast<int32_t>(row);
  return c.reported < 0 || reportTransformProgress(c.d->file, 0, c.reported, c.rows);
}

// Writes the index of piece k's true blocks (and mends their DCs); the blocks of groups it shares
// with another piece are listed for the copy.
void indexPiece(Pieces& c, int k) {
  Piece& p = c.piece[k];
  CoefficientStore* s = c.store;
  int32_t delta[4] = {0, 0, 0, 0};
  for (int i = 0; i < c.d->ns; ++i) delta[i] = (c.d->components[i].place[0] >> 16) ? -p.offset[i] : p.offset[i];
  const int64_t totalBlocks = c.total * c.blocksPerMcu;
  const int64_t first = (p.base + p.from) * c.blocksPerMcu, end = (p.base + p.until) * c.blocksPerMcu;
  uint8_t* const chunk = s->chunks[k].bytes;
  const size_t count = p.blockAt.size();
  auto at = [&](size_t j) { return j < count ? p.groupAt[j / StoreGroupBlocks] + p.blockAt[j] : p.used; };
  size_t j = size_t(p.from) * size_t(c.blocksPerMcu);  // the local index of block i
  int phase = 0;
  for (int64_t i = first; i < end; ++i, ++j) {
    uint8_t* q = chunk + at(j);
    if (p.guessed) adjustStoredDc(q, delta[c.order[phase]]);
    if (++phase == c.blocksPerMcu) phase = 0;
    int64_t groupFirst = i - i % StoreGroupBlocks;
    int64_t groupEnd = std::min<int64_t>(groupFirst + StoreGroupBlocks, totalBlocks);
    if (groupFirst >= first && groupEnd <= end) {
      if (i == groupFirst) s->groupStart[i / StoreGroupBlocks] = q;
      s->blockOffset[i] = static_cast<uint16_t>(q - s->groupStart[i / StoreGroupBlocks]);
    } else {
      p.split.push_back(SplitBlock{i, q, at(j + 1) - at(j)});
    }
  }
}

// Cuts the data [begin, end) into pieces; false when it gives fewer than two.
bool cutPieces(Pieces& c, size_t begin, size_t end, int wanted, std::vector<Piece>& pieces) {
  const ScanPieceLimits& limits = scanPieceLimits();
  const size_t bytes = end - begin;
  std::vector<size_t> cuts{begin};
  std::vector<size_t> markers{0};
  std::vector<int> numbers{0};
  for (int k = 1; k < wanted; ++k) {
    size_t at = begin + size_t(uint64_t(bytes) * uint64_t(k) / uint64_t(wanted));
    if (c.d->restartInterval > 0) {  // the first restart marker from there on
      size_t p = std::max(at, cuts.back());
      for (;;) {
        p = p < end ? p + findMarkerInEntropyCodedData(c.data + p, end - p) : end;
        if (p + 1 >= end || (c.data[p + 1] & 0xF8) == 0xD0) break;
        p += 1;  // a fill byte before the marker
      }
      if (p + 1 >= end) break;  // none before the end: no more pieces
      if (p + 2 <= cuts.back()) continue;
      markers.push_back(p);
      numbers.push_back((c.data[p + 1] - 0xD0 + 1) & 7);
      cuts.push_back(p + 2);
    } else {
      if (c.data[at - 1] == 0xFF) ++at;  // not into the middle of a stuffed 0xFF
      cuts.push_back(at);
      markers.push_back(0);
      numbers.push_back(0);
    }
  }
  if (cuts.size() < 2) return false;
  std::vector<Piece> made(cuts.size());
  pieces.swap(made);
  for (size_t k = 0; k < cuts.size(); ++k) {
    Piece& p = pieces[k];
    p.cut = cuts[k];
    p.markerAt = markers[k];
    p.restartNumber = numbers[k];
    p.guessed = k > 0 && c.d->restartInterval <= 0;
    p.headEnd = std::min(c.size, cuts[k] + limits.stepWindow);
    if (k + 1 < cuts.size()) {
      p.tailFrom = cuts[k + 1];
      p.tailEnd = std::min(c.size, cuts[k + 1] + limits.stepWindow);
    }
  }
  return true;
}

// The decode in pieces, once the pieces are cut: 1 done, 0 cancelled, -1 left to the serial decoder.
int decodeCut(Pieces& c, size_t begin, size_t end) {
  CoefficientStore* s = c.store;
  const ScanPieceLimits& limits = scanPieceLimits();
  // Chunks: each piece's share of the blocks (its DCs perhaps wide) and of its data, and its tail;
  // behind them one for the shared groups.
  std::vector<size_t> sizes(size_t(c.n) + 1);
  const double blocks = double(c.total) * c.blocksPerMcu;
  for (int k = 0; k < c.n; ++k) {
    size_t to = k + 1 < c.n ? c.piece[k + 1].cut + limits.stepWindow : end;
    double share = double(to - c.piece[k].cut) / double(end - begin);
    double estimate = 2.0 * double(to - c.piece[k].cut) + 6.0 * blocks * share + 64.0 * 1024;
    sizes[k] = (size_t(estimate) + 0xFFFF) & ~size_t(0xFFFF);
    c.piece[k].blockAt.reserve(size_t(blocks * share * 1.1) + 1024);
  }
  sizes[c.n] = size_t(c.n) * (size_t(StoreGroupBlocks) * CompactBlockLimit) + 64;
  if (!provideStoreChunks(s, c.n + 1, sizes.data())) return -1;

  auto run = [&](int k) {
    TimelineScope span(TimelineDecode);
    runPiece(c, k);
  };
  bool ran = runWorkerTasks(c.n, [](void* context, int k) { (*static_cast<decltype(run)*>(context))(k); }, &run,
                            reportPieces, &c);
  if (!ran) return c.d->file->error == JpegErrorAborted ? 0 : -1;
  {
    TimelineScope joining(TimelineIndex);
    joinReady(c);
  }
  if (c.joinFailed || c.joined != c.n - 1) return -1;
  Piece& last = c.piece[c.n - 1];
  last.until = c.total - last.base;
  // The last piece must end exactly after the scan's last MCU (more decoded: data the serial
  // decoder leaves unread, which it then handles), and hold it: a piece behind a restart marker
  // after the last MCU would leave the reader past that marker.
  if (last.until <= last.from || last.mcus.load() != last.until) return -1;

  auto index = [&](int k) {
    TimelineScope span(TimelineIndex);
    indexPiece(c, k);
  };
  if (!runWorkerTasksOf(c.n, index)) return -1;
  TimelineScope sharing(TimelineIndex);
  uint8_t* shared = s->chunks[c.n].bytes;
  size_t used = 0;
  int64_t group = -1;
  for (int k = 0; k < c.n; ++k) {
    for (const SplitBlock& b : c.piece[k].split) {
      if (b.index / StoreGroupBlocks != group) {
        group = b.index / StoreGroupBlocks;
        s->groupStart[group] = shared + used;
      }
      std::memcpy(shared + used, b.bytes, b.size);
      s->blockOffset[b.index] = static_cast<uint16_t>(shared + used - s->groupStart[group]);
      used += b.size;
    }
  }
  endFilledScan(s);
  c.d->reader.pos = last.end.pos;
  c.d->reader.buffer = last.end.buffer;
  c.d->reader.bits = last.end.bits;
  // The serial decoder's last report.
  if (c.reported < c.rows - 1 && !reportTransformProgress(c.d->file, 0, c.rows - 1, c.rows)) return 0;
  c.reported = c.rows - 1;
  return 1;
}

}  // namespace

int decodeScanInPieces(ScanDecoder* d, CoefficientStore* store, int32_t* reportedRow) {
  const ScanPieceLimits& limits = scanPieceLimits();
  JpegFile* file = d->file;
  int threads = workerThreadCount();
  if (threads < 2 || store->byteLimit > 0) return -1;
  Pieces c{};
  c.d = d;
  c.store = store;
  c.data = d->reader.data;
  c.size = d->reader.size;
  c.columns = file->mcuColumns;
  c.rows = file->mcuRows;
  c.total = int64_t(file->mcuColumns) * file->mcuRows;
  for (int p = 0; p < d->ns; ++p)
    for (int32_t i = 0; i < d->components[p].h * d->components[p].v; ++i) {
      if (c.blocksPerMcu == McuBlockLimit) return -1;  // beyond the baseline's sampling factors
      c.order[c.blocksPerMcu++] = p;
    }
  size_t begin = d->reader.pos;
  if (begin >= c.size || c.columns < 1 || c.total < 2) return -1;
  size_t end = begin + findEntropyCodedEnd(c.data + begin, c.size - begin);
  size_t piece = std::max(limits.minBytesPerPiece, 2 * limits.stepWindow + 16);
  size_t wanted = std::min<size_t>(size_t(threads) * size_t(std::max(1, limits.piecesPerThread)), (end - begin) / piece);
  if (wanted < 2) return -1;
  std::vector<Piece> pieces;
  if (!cutPieces(c, begin, end, int(wanted), pieces)) return -1;
  c.n = int(pieces.size());
  c.piece = pieces.data();
  ScanComponent components[ScanComponentSlots] = {};
  for (int p = 0; p < d->ns; ++p) {
    components[p].h = d->components[p].h;
    components[p].v = d->components[p].v;
  }
  int outcome = -1;
  if (prepareStoredIndex(store, d->ns, components, c.columns, c.rows, d->flags)) {
    try {
      outcome = decodeCut(c, begin, end);
    } catch (...) {  // memory ran short
      outcome = -1;
    }
  }
  *reportedRow = c.reported;
  if (outcome > 0) {
    ++scanPieceCounts().scansInPieces;
    if (d->restartInterval > 0) ++scanPieceCounts().atRestarts;
    scanPieceCounts().piecesDecoded += c.n;
  } else if (outcome < 0) {
    ++scanPieceCounts().leftToSerial;
  }
  return outcome;
}
