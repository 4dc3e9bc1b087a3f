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
#include "transform/scan_piece_run.h"
#include "transform/transform_timeline.h"

using namespace scanbits;
using namespace pieces;

ScanPieceLimits& scanPieceLimits() {
  static ScanPieceLimits limits;
  return limits;
}

ScanPieceCounts& scanPieceCounts() {
  static ScanPieceCounts counts;
  return counts;
}

namespace pieces {

namespace {

// Cuts the data [begin, end) into pieces; false when it gives fewer than two.
bool cutPieces(PieceScan& c, size_t begin, size_t end, int wanted, std::vector<Piece>& list) {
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
  list.swap(made);
  for (size_t k = 0; k < cuts.size(); ++k) {
    Piece& p = list[k];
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

}  // namespace

// Brings piece k into step with piece k - 1 (joined, its run done; piece k's head done).
namespace {

bool joinPiece(PieceScan& c, int k) {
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

}  // namespace

void joinReady(PieceScan& c) {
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

int32_t rowsKnownInStep(const PieceScan& c) {
  const Piece& f = c.piece[c.joined];
  int64_t decoded = f.mcus.load(std::memory_order_relaxed);
  int64_t known = f.base + (decoded > f.from ? decoded : f.from);
  return static_cast<int32_t>(std::min<int64_t>(known, c.total) / c.columns - 1);
}

bool reportPieces(void* context) {
  PieceScan& c = *static_cast<PieceScan*>(context);
  joinReady(c);
  const int32_t row = rowsKnownInStep(c);
  if (row > c.reported) c.reported = row;
  return c.reported < 0 || reportTransformProgress(c.d->file, 0, c.reported, c.rows);
}

bool cutScanIntoPieces(ScanDecoder* d, PieceScan& c, std::vector<Piece>& list, int piecesPerThread) {
  const ScanPieceLimits& limits = scanPieceLimits();
  const JpegFile* file = d->file;
  const int threads = workerThreadCount();
  if (threads < 2) return false;
  c.d = d;
  c.data = d->reader.data;
  c.size = d->reader.size;
  c.columns = file->mcuColumns;
  c.rows = file->mcuRows;
  c.total = int64_t(file->mcuColumns) * file->mcuRows;
  for (int p = 0; p < d->ns; ++p)
    for (int32_t i = 0; i < d->components[p].h * d->components[p].v; ++i) {
      if (c.blocksPerMcu == McuBlockLimit) return false;  // beyond the baseline's sampling factors
      c.order[c.blocksPerMcu++] = p;
    }
  c.begin = d->reader.pos;
  if (c.begin >= c.size || c.columns < 1 || c.total < 2) return false;
  c.end = c.begin + findEntropyCodedEnd(c.data + c.begin, c.size - c.begin);
  size_t piece = std::max(limits.minBytesPerPiece, 2 * limits.stepWindow + 16);
  size_t wanted =
      std::min<size_t>(size_t(threads) * size_t(std::max(1, piecesPerThread > 0 ? piecesPerThread : limits.piecesPerThread)), (c.end - c.begin) / piece);
  if (wanted < 2 || !cutPieces(c, c.begin, c.end, int(wanted), list)) return false;
  c.n = int(list.size());
  c.piece = list.data();
  return true;
}

bool finishPieceJoin(PieceScan& c) {
  joinReady(c);
  if (c.joinFailed || c.joined != c.n - 1) return false;
  Piece& last = c.piece[c.n - 1];
  last.until = c.total - last.base;
  // The last piece must end exactly after the scan's last MCU (more decoded: data the serial
  // decoder leaves unread, which it then handles), and hold it: a piece behind a restart marker
  // after the last MCU would leave the reader past that marker.
  return last.until > last.from && last.mcus.load() == last.until;
}
}  // namespace pieces

namespace {

// A block of a group that two pieces share, to be copied into one place.
struct SplitBlock {
  int64_t index;
  const uint8_t* bytes;
  size_t size;
};

// What a piece put into its store chunk: where each block lies, from the start of its group of
// StoreGroupBlocks (counted from the run's start), and where each group starts.
struct StoreFill {
  size_t used = 0;  // chunk bytes filled
  std::vector<uint16_t> blockAt;
  std::vector<size_t> groupAt;
  std::vector<SplitBlock> split;
};

struct StorePieces {
  PieceScan scan;
  CoefficientStore* store;
  std::vector<StoreFill> fill;
};

// The sink of runPiece that packs each MCU into piece k's chunk.
struct StoreSink {
  StorePieces& c;
  int k;
  McuTargets mcu;
  int16_t blocks[McuBlockLimit][64];

  StoreSink(StorePieces& pieces, int index) : c(pieces), k(index) {
    mcu.maskedOnly = true;  // packed by the mask
    mcu.count = c.scan.blocksPerMcu;
    for (int i = 0; i < mcu.count; ++i) {
      mcu.block[i] = blocks[i];
      mcu.component[i] = c.scan.order[i];
    }
  }
  void reset() {
    StoreFill& f = c.fill[k];
    f.blockAt.clear();
    f.groupAt.clear();
    f.used = 0;
  }
  bool room() {
    const size_t mcuBytes = size_t(mcu.count) * CompactBlockLimit + 8;
    StoreFill& f = c.fill[k];
    const size_t size = c.store->chunks[k].size;
    return f.used + mcuBytes <= size || growStoreChunk(c.store, k, size + size / 2 + mcuBytes, f.used);
  }
  bool take(ScanReader& r) {
    if (!decodeMcu(r, c.scan.d->components, mcu)) return false;
    StoreFill& f = c.fill[k];
    uint8_t* chunk = c.store->chunks[k].bytes;
    const bool wide = c.scan.piece[k].guessed;
    for (int i = 0; i < mcu.count; ++i) {
      if (f.blockAt.size() % StoreGroupBlocks == 0) f.groupAt.push_back(f.used);
      f.blockAt.push_back(static_cast<uint16_t>(f.used - f.groupAt.back()));
      f.used += packStoredBlock(chunk + f.used, blocks[i], mcu.mask[i], wide);
    }
    return true;
  }
};
// Writes the index of piece k's true blocks (and mends their DCs); the blocks of groups it shares
// with another piece are listed for the copy.
void indexPiece(StorePieces& sp, int k) {
  const PieceScan& c = sp.scan;
  const Piece& p = c.piece[k];
  StoreFill& f = sp.fill[k];
  CoefficientStore* s = sp.store;
  int32_t delta[4] = {0, 0, 0, 0};
  for (int i = 0; i < c.d->ns; ++i) delta[i] = (c.d->components[i].place[0] >> 16) ? -p.offset[i] : p.offset[i];
  const int64_t totalBlocks = c.total * c.blocksPerMcu;
  const int64_t first = (p.base + p.from) * c.blocksPerMcu, end = (p.base + p.until) * c.blocksPerMcu;
  uint8_t* const chunk = s->chunks[k].bytes;
  const size_t count = f.blockAt.size();
  auto at = [&](size_t j) { return j < count ? f.groupAt[j / StoreGroupBlocks] + f.blockAt[j] : f.used; };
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
      f.split.push_back(SplitBlock{i, q, at(j + 1) - at(j)});
    }
  }
}

// The decode in pieces, once the pieces are cut: 1 done, 0 cancelled, -1 left to the serial decoder.
int decodeCut(StorePieces& sp) {
  PieceScan& c = sp.scan;
  CoefficientStore* s = sp.store;
  const ScanPieceLimits& limits = scanPieceLimits();
  // Chunks: each piece's share of the blocks (its DCs perhaps wide) and of its data, and its tail;
  // behind them one for the shared groups.
  std::vector<size_t> sizes(size_t(c.n) + 1);
  const double blocks = double(c.total) * c.blocksPerMcu;
  for (int k = 0; k < c.n; ++k) {
    size_t to = k + 1 < c.n ? c.piece[k + 1].cut + limits.stepWindow : c.end;
    double share = double(to - c.piece[k].cut) / double(c.end - c.begin);
    double estimate = 2.0 * double(to - c.piece[k].cut) + 6.0 * blocks * share + 64.0 * 1024;
    sizes[k] = (size_t(estimate) + 0xFFFF) & ~size_t(0xFFFF);
    sp.fill[k].blockAt.reserve(size_t(blocks * share * 1.1) + 1024);
  }
  sizes[c.n] = size_t(c.n) * (size_t(StoreGroupBlocks) * CompactBlockLimit) + 64;
  if (!provideStoreChunks(s, c.n + 1, sizes.data())) return -1;

  auto run = [&](int k) {
    TimelineScope span(TimelineDecode);
    StoreSink sink(sp, k);
    runPiece(c, k, sink);
  };
  bool ran = runWorkerTasks(c.n, [](void* context, int k) { (*static_cast<decltype(run)*>(context))(k); }, &run,
                            reportPieces, &c);
  if (!ran) return c.d->file->error == JpegErrorAborted ? 0 : -1;
  {
    TimelineScope joining(TimelineIndex);
    if (!finishPieceJoin(c)) return -1;
  }
  auto index = [&](int k) {
    TimelineScope span(TimelineIndex);
    indexPiece(sp, k);
  };
  if (!runWorkerTasksOf(c.n, index)) return -1;
  TimelineScope sharing(TimelineIndex);
  uint8_t* shared = s->chunks[c.n].bytes;
  size_t used = 0;
  int64_t group = -1;
  for (int k = 0; k < c.n; ++k) {
    for (const SplitBlock& b : sp.fill[k].split) {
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
  const Piece& last = c.piece[c.n - 1];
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
  if (store->byteLimit > 0) return -1;
  StorePieces sp{};
  sp.store = store;
  std::vector<Piece> list;
  if (!cutScanIntoPieces(d, sp.scan, list)) return -1;
  PieceScan& c = sp.scan;
  c.reported = *reportedRow;  // rows reported before
  ScanComponent components[ScanComponentSlots] = {};
  for (int p = 0; p < d->ns; ++p) {
    components[p].h = d->components[p].h;
    components[p].v = d->components[p].v;
  }
  int outcome = -1;
  if (prepareStoredIndex(store, d->ns, components, c.columns, c.rows, d->flags)) {
    try {
      sp.fill.resize(size_t(c.n));
      outcome = decodeCut(sp);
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
