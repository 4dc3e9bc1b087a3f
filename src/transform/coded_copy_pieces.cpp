// Mirror-x, negative, mirror-y and rotate-180 on the worker threads by the coded copy: the scan is cut into pieces as the
// decoding in pieces cuts it; each piece's symbols are copied into memory of its own (DCs relative to
// its start); as pieces are joined their DCs are mended and sign-changed, and a band of MCU rows is
// coded as soon as the pieces it reads are, then joined bit-exactly, so that the bytes are the serial
// copy's. A piece's memory is given back once the bands that read it are coded, so memory stays about
// the pieces in flight (with a vertical mirror, whose first band reads the last piece, the whole
// scan's symbols are held, about the size of its data). What is hard: a row can lie in several pieces, and a band's first DC
// difference needs the row before.
#include "transform/coded_copy_pieces.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "transform/coded_copy.h"
#include "transform/encoder_bands.h"
#include "transform/scan_piece_run.h"
#include "transform/scan_pieces.h"
#include "transform/transform_timeline.h"

using namespace scanbits;
using namespace pieces;

namespace {

// How many pieces and bands per thread: more than the decoding into the store uses, so that the
// first bands are coded while later pieces are read and little is held at once.
enum : int { CopyPiecesPerThread = 6, CopyBandsPerThread = 6 };

struct CopyPieces {
  PieceScan scan;
  const CodedCopy* copy;
  std::vector<CodedSymbols> symbols;  // of each piece
  std::vector<CodedSymbols> spare;    // memory of pieces given back, for the next pieces (under the lock)
  std::unique_ptr<std::atomic<int64_t>[]> firstMcu;  // of each joined piece's true part, else past all
  int firstBlock[ScanComponentSlots];  // of each component within an MCU
  int32_t h[ScanComponentSlots], v[ScanComponentSlots];
  bool mirrorX, mirrorY;  // with mirrorY every piece is read before the first band
  BandPass* pass;
  int bands;
  // The schedule, under the lock: who reads which piece, codes which band, and what is known.
  std::mutex lock;
  std::condition_variable changed;
  int nextRead = 0, readsDone = 0;
  int nextBand = 0;
  std::vector<char> bandDone;
  int lowestOpenBand = 0;  // bands before it are coded
  int mended = 0;          // pieces 0..mended-1 have true, sign-changed DCs
  int freed = 0;           // pieces 0..freed-1 gave their memory back
  int64_t covered = 0;     // MCUs 0..covered-1 lie in mended pieces
  bool stop = false;       // a piece out of step, damage or memory short: the copy gives way
  int readAhead = 0;       // pieces read or in reading beyond those given back, at most (rows in order)
  int32_t knownRow = -1;   // the last row known to be decoded in step
};

// The sink of runPiece that copies each MCU's symbols into piece k's memory.
struct CopySink {
  const CopyPieces& c;
  CodedSymbols* s;
  void reset() {
    s->bytesFilled = s->blocksFilled = 0;
    s->pending = 0;
    s->count = 0;
    if (s->blocks) s->blocks[0].firstBit = 0;
  }
  bool room() { return roomForCodedMcu(c.copy, s); }
  bool take(ScanReader& r) { return readCodedMcu(c.copy, r, c.scan.d->components, s); }
};

// Piece k's DCs made true (its offsets added) and sign-changed as the transform changes them.
void mendPiece(CopyPieces& c, int k) {
  TimelineScope span(TimelineIndex);
  const Piece& p = c.scan.piece[k];
  CodedSymbols& s = c.symbols[size_t(k)];
  int32_t sign[ScanComponentSlots] = {0, 0, 0, 0};
  for (int i = 0; i < c.scan.d->ns; ++i) sign[i] = c.scan.d->components[i].place[0] >> 16;
  const size_t first = size_t(p.from) * size_t(c.scan.blocksPerMcu), end = size_t(p.until) * size_t(c.scan.blocksPerMcu);
  int phase = 0;
  for (size_t j = first; j < end; ++j) {
    const int component = c.scan.order[phase];
    if (++phase == c.scan.blocksPerMcu) phase = 0;
    const int32_t dc = static_cast<int16_t>(s.blocks[j].dc + p.offset[component]);
    s.blocks[j].dc = (dc ^ sign[component]) - sign[component];
  }
}

// The piece holding global MCU m (in a mended piece), searched from piece k on.
int pieceOf(const CopyPieces& c, int64_t m, int k) {
  while (k + 1 < c.scan.n && c.firstMcu[k + 1].load(std::memory_order_acquire) <= m) ++k;
  while (k > 0 && c.firstMcu[k].load(std::memory_order_acquire) > m) --k;
  return k;
}

CodedMcuAt mcuAt(const CopyPieces& c, int64_t m, int* k) {
  *k = pieceOf(c, m, *k);
  const Piece& p = c.scan.piece[*k];
  const CodedSymbols& s = c.symbols[size_t(*k)];
  return CodedMcuAt{s.bits, s.blocks + size_t(m - p.base) * size_t(c.scan.blocksPerMcu)};
}

// The source MCU row the transform puts at output row `row`.
int32_t sourceRow(const CopyPieces& c, int32_t row) { return c.mirrorY ? c.scan.rows - 1 - row : row; }

// The transformed DC of each component's last output block of output row `row`: of the source MCU
// the mirror puts last, the block row and the block in it that the mirrors put last.
void copyLastDcs(void* context, int32_t row, int32_t predictors[ScanComponentSlots]) {
  const CopyPieces& c = *static_cast<const CopyPieces*>(context);
  int k = 0;
  const int32_t column = c.mirrorX ? 0 : c.scan.columns - 1;
  const CodedMcuAt mcu = mcuAt(c, int64_t(sourceRow(c, row)) * c.scan.columns + column, &k);
  for (int p = 0; p < c.scan.d->ns; ++p)
    predictors[p] =
        mcu.blocks[c.firstBlock[p] + (c.mirrorY ? 0 : c.v[p] - 1) * c.h[p] + (c.mirrorX ? 0 : c.h[p] - 1)].dc;
}

void copyRow(void* context, ScanEncoder* e, int32_t row) {
  const CopyPieces& c = *static_cast<const CopyPieces*>(context);
  thread_local std::vector<CodedMcuAt> mcus;
  mcus.resize(size_t(c.scan.columns));
  int k = 0;
  const int64_t first = int64_t(sourceRow(c, row)) * c.scan.columns;
  for (int32_t column = 0; column < c.scan.columns; ++column) mcus[size_t(column)] = mcuAt(c, first + column, &k);
  writeCodedMcuRow(c.copy, e, c.scan.columns, mcus.data());
}

int32_t bandEndRow(const CopyPieces& c, int w) { return static_cast<int32_t>(int64_t(c.scan.rows) * (w + 1) / c.bands); }

// Reads piece k into memory of its own (a given-back piece's where there is one, whose pages are
// already there, else about as many bits as its data and its share of the blocks).
void readPiece(CopyPieces& c, int k, CodedSymbols reused) {
  TimelineScope span(TimelineDecode);
  PieceScan& scan = c.scan;
  CodedSymbols& s = c.symbols[size_t(k)];
  s = reused;
  if (!s.bits) {
    const size_t to = k + 1 < scan.n ? scan.piece[k + 1].cut + scanPieceLimits().stepWindow : scan.end;
    const double share = double(to - scan.piece[k].cut) / double(scan.end - scan.begin);
    s.bitWords = (to - scan.piece[k].cut) / 8 + 1024;
    s.bits = static_cast<uint64_t*>(std::malloc(s.bitWords * sizeof(uint64_t)));
    s.blockSlots = size_t(double(scan.total) * scan.blocksPerMcu * share * 1.1) + 1024;
    s.blocks = static_cast<CodedBlock*>(std::malloc(s.blockSlots * sizeof(CodedBlock)));
    if (!s.bits) s.bitWords = 0;
    if (!s.blocks) s.blockSlots = 0;
  }
  CopySink sink{c, &s};
  runPiece(scan, k, sink);
}

// Under the lock, after a piece's run: the pieces joined as far as they can be, their DCs mended,
// and what the bands may read moved on; a join that fails stops the copy.
void advance(CopyPieces& c) {
  PieceScan& scan = c.scan;
  joinReady(scan);
  if (scan.joinFailed) c.stop = true;
  int until = scan.joined;  // pieces before the last joined one know where they end
  if (c.readsDone == scan.n) {
    if (!finishPieceJoin(scan)) c.stop = true;
    until = scan.n;
  }
  if (c.stop) return;
  for (int k = c.mended; k <= scan.joined && k < scan.n; ++k)
    if (scan.piece[k].joined || k == 0) c.firstMcu[k].store(scan.piece[k].base + scan.piece[k].from);
  for (; c.mended < until; ++c.mended) mendPiece(c, c.mended);
  c.covered = c.mended == scan.n ? scan.total : c.firstMcu[c.mended].load();
  c.knownRow = rowsKnownInStep(scan);
}

// Under the lock, after a band is coded: the memory of the pieces no open band reads goes back, to
// the next pieces (with a vertical mirror the bands read the pieces from the last: all is given
// back at the end).
void freeReadPieces(CopyPieces& c) {
  if (c.mirrorY) return;
  while (c.lowestOpenBand < c.bands && c.bandDone[size_t(c.lowestOpenBand)]) ++c.lowestOpenBand;
  const int64_t needed = c.lowestOpenBand == c.bands
                             ? c.scan.total
                             : std::max<int64_t>(0, int64_t(c.lowestOpenBand ? bandEndRow(c, c.lowestOpenBand - 1) - 1 : 0)) *
                                   c.scan.columns;
  for (; c.freed < c.mended && c.scan.piece[c.freed].base + c.scan.piece[c.freed].until <= needed; ++c.freed) {
    c.spare.push_back(c.symbols[size_t(c.freed)]);
    c.symbols[size_t(c.freed)] = CodedSymbols{};
  }
}

// One worker's share: codes the next band once the pieces it reads are mended, else reads the next
// piece (for the rows in order, only within readAhead pieces of those given back, unless nothing is
// being read: then it must), else waits for a piece to be read; until every band is claimed and
// every piece read, or the copy stops. The bands may all be coded before the last pieces are read
// (a piece past the scan's last MCU, in data the scan leaves unread, may fall into step early), but
// only the last piece's run shows that the scan ends where the serial decoder ends it.
void work(CopyPieces& c) {
  std::unique_lock<std::mutex> hold(c.lock);
  while (!c.stop && !workerCallCancelled() && (c.nextBand < c.bands || c.nextRead < c.scan.n)) {
    if (c.nextBand < c.bands &&
        c.covered >= (c.mirrorY ? c.scan.total : int64_t(bandEndRow(c, c.nextBand)) * c.scan.columns)) {
      const int w = c.nextBand++;
      hold.unlock();
      codeBandOfPass(c.pass, w);
      hold.lock();
      c.bandDone[size_t(w)] = 1;
      freeReadPieces(c);
      c.changed.notify_all();  // pieces given back: a worker held by the read-ahead may read on
    } else if (c.nextRead < c.scan.n && (c.mirrorY || c.nextRead < c.freed + c.readAhead || c.readsDone == c.nextRead)) {
      const int k = c.nextRead++;
      CodedSymbols reused{};
      if (!c.spare.empty()) {
        reused = c.spare.back();
        c.spare.pop_back();
      }
      hold.unlock();
      bool read = true;
      try {
        readPiece(c, k, reused);
      } catch (const std::bad_alloc&) {
        read = false;  // the others must not wait for this piece: the copy gives way
      }
      hold.lock();
      ++c.readsDone;
      if (read) advance(c);
      else c.stop = true;
      c.changed.notify_all();
    } else {
      c.changed.wait_for(hold, std::chrono::milliseconds(20));  // a piece in reading; or a cancel
    }
  }
  c.changed.notify_all();
}

// The calling thread's poll: the rows known to be decoded, then the bands coded and written (and
// reported once the whole scan is read).
bool pollCopy(void* context) {
  CopyPieces& c = *static_cast<CopyPieces*>(context);
  int32_t row;
  bool read;
  {
    std::lock_guard<std::mutex> hold(c.lock);
    row = c.knownRow;
    read = c.covered == c.scan.total;
  }
  if (row > c.scan.reported) {  // only as it rises: the last report is the coding's, as serially
    c.scan.reported = row;
    if (!reportTransformProgress(c.scan.d->file, 0, row, c.scan.rows)) return false;
  }
  // Until every piece is known to be in step the copy may yet give way: coding is not reported.
  if (read) return pollBandPass(c.pass);
  writeBandsOfPass(c.pass);
  return true;
}

// The pieces read and the bands coded on the worker threads: the answers of copyMcuRowsInPieces.
int copyInPieces(CopyPieces& c, FILE* stream, int ns, const ScanComponent* scanComponents) {
  JpegFile* file = c.scan.d->file;
  const double bytesPerRow = double(c.scan.end - c.scan.begin) / double(c.scan.rows);  // the copy keeps the size
  c.pass = beginBandPass(file, stream, ns, scanComponents, BandRows{copyLastDcs, copyRow, &c, bytesPerRow}, c.bands);
  if (!c.pass) return CopyInPiecesGiveWay;
  const bool ran = runWorkerTasks(workerThreadCount(), [](void* context, int) { work(*static_cast<CopyPieces*>(context)); },
                                  &c, pollCopy, &c);
  if (c.stop || c.nextBand < c.bands || c.readsDone < c.scan.n) {  // given way (or cancelled): what was written is dropped
    const int ended = endBandPass(c.pass, false);
    return ended == 0 ? 0 : CopyInPiecesGiveWay;
  }
  const int written = endBandPass(c.pass, ran);
  return written == -1 ? CopyInPiecesLacksCode : written == BandsShortOfMemory ? CopyInPiecesGiveWay : written;
}

}  // namespace

int copyMcuRowsInPieces(JpegFile* file, ScanDecoder* d, FILE* stream, int ns,
                        const ScanComponent scanComponents[ScanComponentSlots], TransformFlags flags,
                        int32_t* reportedRow) {
  *reportedRow = -1;
  if (flags.transpose || encoderBandCount(file) < 2) return CopyInPiecesGiveWay;
  CopyPieces c{};
  std::vector<Piece> list;
  if (!cutScanIntoPieces(d, c.scan, list, CopyPiecesPerThread)) return CopyInPiecesGiveWay;
  const int most = workerThreadCount() * CopyBandsPerThread;
  const int byRows = c.scan.rows / std::max(1, encoderBandLimits().minRowsPerBand);
  c.bands = std::max(2, std::min(most, byRows));
  c.readAhead = workerThreadCount() + 2;
  // The copy takes its codes from an encoder of the output's tables, which it keeps while it runs.
  BandOutput tables;
  const int32_t zeros[ScanComponentSlots] = {0, 0, 0, 0};
  ScanEncoder* e = beginBandEncoding(file, &tables, ns, scanComponents, 0, zeros);
  CodedCopy* copy = e ? beginCodedCopy(d, e, flags) : nullptr;
  int outcome = CopyInPiecesGiveWay;
  if (copy) {
    c.copy = copy;
    c.mirrorX = flags.mirrorX;
    c.mirrorY = flags.mirrorY;
    for (int p = 0, first = 0; p < ns; ++p) {
      c.firstBlock[p] = first;
      c.h[p] = d->components[p].h;
      c.v[p] = d->components[p].v;
      first += c.h[p] * c.v[p];
    }
    try {
      c.symbols.resize(size_t(c.scan.n), CodedSymbols{});
      c.spare.reserve(size_t(c.scan.n));  // so that giving memory back never needs more
      c.bandDone.resize(size_t(c.bands), 0);
      c.firstMcu.reset(new std::atomic<int64_t>[size_t(c.scan.n)]);
      for (int k = 0; k < c.scan.n; ++k) c.firstMcu[k] = INT64_MAX;
      outcome = copyInPieces(c, stream, ns, scanComponents);
    } catch (const std::bad_alloc&) {
      outcome = CopyInPiecesGiveWay;
    }
    *reportedRow = c.scan.reported;
  }
  for (CodedSymbols& s : c.symbols) freeCodedSymbols(&s);
  for (CodedSymbols& s : c.spare) freeCodedSymbols(&s);
  endCodedCopy(copy);
  abandonScanEncoding(e);
  if (outcome == 1) {
    const Piece& last = c.scan.piece[c.scan.n - 1];
    d->reader.pos = last.end.pos;
    d->reader.buffer = last.end.buffer;
    d->reader.bits = last.end.bits;
    ++scanPieceCounts().scansInPieces;
    if (d->restartInterval > 0) ++scanPieceCounts().atRestarts;
    scanPieceCounts().piecesDecoded += c.scan.n;
  } else if (outcome == CopyInPiecesGiveWay) {
    ++scanPieceCounts().leftToSerial;
  }
  return outcome;
}
