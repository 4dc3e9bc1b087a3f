// Mirror-x and negative on the worker threads by the coded copy: the scan is cut into pieces as the
// decoding in pieces cuts it; each piece's symbols are copied into memory of its own (DCs relative to
// its start), the pieces are joined, their DCs mended and sign-changed, and the output is written in
// bands of MCU rows that are joined bit-exactly, so that the bytes are the serial copy's. What is hard:
// a row can lie in several pieces, and a band's first DC difference needs the row before.
#include "transform/coded_copy_pieces.h"

#include <algorithm>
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

struct CopyPieces {
  PieceScan scan;
  const CodedCopy* copy;
  std::vector<CodedSymbols> symbols;  // of each piece
  int firstBlock[ScanComponentSlots];  // of each component within an MCU
  int32_t h[ScanComponentSlots], v[ScanComponentSlots];
  bool mirrorX;
};

// The sink of runPiece that copies each MCU's symbols into piece k's memory.
struct CopySink {
  const CopyPieces& c;
  CodedSymbols* s;
  void reset() {
    s->wordsFilled = s->blocksFilled = 0;
    s->pending = 0;
    s->count = 0;
    if (s->blocks) s->blocks[0].firstBit = 0;
  }
  bool room() { return roomForCodedMcu(c.copy, s); }
  bool take(ScanReader& r) { return readCodedMcu(c.copy, r, c.scan.d->components, s); }
};

// Piece k's DCs made true (its offsets added) and sign-changed as the transform changes them.
void mendPiece(CopyPieces& c, int k) {
  const Piece& p = c.scan.piece[k];
  CodedSymbols& s = c.symbols[k];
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

// The piece holding global MCU m, searched from piece k on (pieces in order).
int pieceOf(const PieceScan& c, int64_t m, int k) {
  while (k + 1 < c.n && c.piece[k + 1].base + c.piece[k + 1].from <= m) ++k;
  while (k > 0 && c.piece[k].base + c.piece[k].from > m) --k;
  return k;
}

CodedMcuAt mcuAt(const CopyPieces& c, int64_t m, int* k) {
  *k = pieceOf(c.scan, m, *k);
  const Piece& p = c.scan.piece[*k];
  const CodedSymbols& s = c.symbols[size_t(*k)];
  return CodedMcuAt{s.bits, s.blocks + size_t(m - p.base) * size_t(c.scan.blocksPerMcu)};
}

// The transformed DC of each component's last output block of row `row`: of the source MCU the
// mirror puts last, its last block row, and in it the block the mirror puts last.
void copyLastDcs(void* context, int32_t row, int32_t predictors[ScanComponentSlots]) {
  const CopyPieces& c = *static_cast<const CopyPieces*>(context);
  int k = 0;
  const int32_t column = c.mirrorX ? 0 : c.scan.columns - 1;
  const CodedMcuAt mcu = mcuAt(c, int64_t(row) * c.scan.columns + column, &k);
  for (int p = 0; p < c.scan.d->ns; ++p)
    predictors[p] = mcu.blocks[c.firstBlock[p] + (c.v[p] - 1) * c.h[p] + (c.mirrorX ? 0 : c.h[p] - 1)].dc;
}

void copyRow(void* context, ScanEncoder* e, int32_t row) {
  const CopyPieces& c = *static_cast<const CopyPieces*>(context);
  thread_local std::vector<CodedMcuAt> mcus;
  mcus.resize(size_t(c.scan.columns));
  int k = 0;
  const int64_t first = int64_t(row) * c.scan.columns;
  for (int32_t column = 0; column < c.scan.columns; ++column) mcus[size_t(column)] = mcuAt(c, first + column, &k);
  writeCodedMcuRow(c.copy, e, c.scan.columns, mcus.data());
}

// The pieces read, joined and mended: 1, 0 cancelled, CopyInPiecesGiveWay.
int readPieces(CopyPieces& c) {
  PieceScan& scan = c.scan;
  const double blocks = double(scan.total) * scan.blocksPerMcu;
  auto run = [&](int k) {
    TimelineScope span(TimelineDecode);
    CodedSymbols& s = c.symbols[size_t(k)];
    // About as many bits as the piece's data, and its share of the blocks.
    const size_t to = k + 1 < scan.n ? scan.piece[k + 1].cut + scanPieceLimits().stepWindow : scan.end;
    const double share = double(to - scan.piece[k].cut) / double(scan.end - scan.begin);
    s.bits = static_cast<uint64_t*>(std::malloc(((to - scan.piece[k].cut) / 8 + 1024) * sizeof(uint64_t)));
    s.bitWords = s.bits ? (to - scan.piece[k].cut) / 8 + 1024 : 0;
    s.blockSlots = size_t(blocks * share * 1.1) + 1024;
    s.blocks = static_cast<CodedBlock*>(std::malloc(s.blockSlots * sizeof(CodedBlock)));
    if (!s.blocks) s.blockSlots = 0;
    CopySink sink{c, &s};
    runPiece(scan, k, sink);
  };
  bool ran = runWorkerTasks(scan.n, [](void* context, int k) { (*static_cast<decltype(run)*>(context))(k); }, &run,
                            reportPieces, &scan);
  if (!ran) return scan.d->file->error == JpegErrorAborted ? 0 : CopyInPiecesGiveWay;
  {
    TimelineScope joining(TimelineIndex);
    if (!finishPieceJoin(scan)) return CopyInPiecesGiveWay;
  }
  auto mend = [&](int k) {
    TimelineScope span(TimelineIndex);
    mendPiece(c, k);
  };
  if (!runWorkerTasksOf(scan.n, mend)) return CopyInPiecesGiveWay;
  // The serial decoder's last report.
  if (scan.reported < scan.rows - 1 && !reportTransformProgress(scan.d->file, 0, scan.rows - 1, scan.rows)) return 0;
  scan.reported = scan.rows - 1;
  return 1;
}

}  // namespace

int copyMcuRowsInPieces(ScanDecoder* d, FILE* stream, int ns, const ScanComponent scanComponents[ScanComponentSlots],
                        TransformFlags flags, int32_t* reportedRow) {
  JpegFile* file = d->file;
  *reportedRow = -1;
  if (flags.mirrorY || flags.transpose) return CopyInPiecesGiveWay;
  CopyPieces c{};
  std::vector<Piece> list;
  if (!cutScanIntoPieces(d, c.scan, list)) return CopyInPiecesGiveWay;
  const int bands = encoderBandCount(file);
  if (bands < 2) return CopyInPiecesGiveWay;
  // The copy takes its codes from an encoder of the output's tables, which it keeps while it runs.
  BandOutput tables;
  const int32_t zeros[ScanComponentSlots] = {0, 0, 0, 0};
  ScanEncoder* e = beginBandEncoding(file, &tables, ns, scanComponents, 0, zeros);
  CodedCopy* copy = e ? beginCodedCopy(d, e, flags) : nullptr;
  int outcome = CopyInPiecesGiveWay;
  if (copy) {
    c.copy = copy;
    c.mirrorX = flags.mirrorX;
    for (int p = 0, first = 0; p < ns; ++p) {
      c.firstBlock[p] = first;
      c.h[p] = d->components[p].h;
      c.v[p] = d->components[p].v;
      first += c.h[p] * c.v[p];
    }
    try {
      c.symbols.resize(size_t(c.scan.n), CodedSymbols{});
      outcome = readPieces(c);
      *reportedRow = c.scan.reported;
      if (outcome == 1) {
        const int written = encodeRowsInBands(file, stream, ns, scanComponents, BandRows{copyLastDcs, copyRow, &c}, bands);
        outcome = written == -1 ? CopyInPiecesLacksCode : written == BandsShortOfMemory ? CopyInPiecesGiveWay : written;
      }
    } catch (const std::bad_alloc&) {
      outcome = CopyInPiecesGiveWay;
    }
    *reportedRow = c.scan.reported;
  }
  for (CodedSymbols& s : c.symbols) freeCodedSymbols(&s);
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
