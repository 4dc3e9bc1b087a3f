// The transform of one file: read it once, decode the scan into the compact store, choose the
// Huffman tables, and write the source's bytes with the DHT segments rewritten, the new scan, and the
// frame header and quantization tables patched into the transformed geometry. The scan is first coded
// with the file's own tables; only when a symbol lacks a code are the symbols counted and the output
// made again with replaced tables. Transforms that keep the MCU rows in order (mirror-x, negative)
// go row by row without holding the whole image; a vertical mirror without a transpose (mirror-y,
// rotate-180) copies the coded symbols of the whole scan where it can and codes them otherwise.
// With worker threads all four copy the scan's pieces and write bands of rows where they can.
// Trimmed edges are decoded and left out of the output.
#include <cstdlib>
#include <cstring>

#include "base/worker_pool.h"
#include "transform/block_planes.h"
#include "transform/coded_copy.h"
#include "transform/coded_copy_pieces.h"
#include "transform/coefficient_store.h"
#include "transform/plane_memory.h"
#include "transform/scan_window.h"
#include "transform/transform.h"
#include "transform/transform_timeline.h"
#include "jpeg/zigzag.h"

namespace {

// A growable byte buffer for the part of the output before the entropy-coded data.
struct HeaderBuffer {
  uint8_t* bytes;
  size_t length;
  size_t capacity;
  bool failed;  // memory ran short; the buffer is then incomplete
};

void append(HeaderBuffer& b, const void* data, size_t count) {
  if (b.failed || count == 0) return;
  if (b.length + count > b.capacity) {
    size_t capacity = b.capacity ? b.capacity : 4096;
    while (capacity < b.length + count) capacity *= 2;
    void* grown = std::realloc(b.bytes, capacity);
    if (!grown) {
      b.failed = true;
      return;
    }
    b.bytes = static_cast<uint8_t*>(grown);
    b.capacity = capacity;
  }
  std::memcpy(b.bytes + b.length, data, count);
  b.length += count;
}

void appendByte(HeaderBuffer& b, int value) {
  uint8_t byte = static_cast<uint8_t>(value);
  append(b, &byte, 1);
}

// Source bytes [from, to), clipped to the file.
void appendSource(HeaderBuffer& b, const uint8_t* source, int64_t size, int64_t from, int64_t to) {
  if (from < 0) from = 0;
  if (to > size) to = size;
  if (from < to) append(b, source + from, static_cast<size_t>(to - from));
}

// Patch bytes land only inside the header part of the output; none reach into the new scan data.
void patchByte(HeaderBuffer& b, int64_t position, int value) {
  if (position >= 0 && position < static_cast<int64_t>(b.length)) b.bytes[position] = static_cast<uint8_t>(value);
}

struct SizeChange {
  int64_t position;  // source position of a rewritten DHT segment
  int64_t change;    // its new length minus the old
};

// The output position of a source position in front of the scan: shifted by the size changes of
// the DHT segments rewritten before it.
int64_t outputPosition(int64_t position, const SizeChange* changes, int count) {
  int64_t shifted = position;
  for (int i = 0; i < count; ++i)
    if (changes[i].position < position) shifted += changes[i].change;
  return shifted;
}

// Everything up to the end of the SOS segment: source bytes, each DHT segment in front of the scan
// rewritten from the (possibly replaced) tables, then the frame header and quantization patches.
void assembleHeader(JpegFile* file, HeaderBuffer& out, const uint8_t* source, int64_t size, int64_t sosPosition,
                    int32_t sosLength) {
  SizeChange changes[DhtIndexSlots];
  int changeCount = 0;
  int64_t copied = 0;
  for (int n = 0; n < file->dhtCount && n < DhtIndexSlots; ++n) {
    int64_t position = file->dhtIndex.offsets[n];
    if (position <= 0 || position >= sosPosition) continue;
    appendSource(out, source, size, copied, position);
    copied = position + file->dhtIndex.lengths[n] + 2;
    int length = 2;
    for (int k = 0; k < DhtIndexSlots; ++k) {
      int slot = file->dhtIndex.slots[n][k];
      if (slot >= 0 && slot < HuffmanSlotCount && file->huffman[slot].defined)
        length += 17 + file->huffman[slot].symbolCount;
    }
    appendByte(out, 0xFF);
    appendByte(out, 0xC4);
    appendByte(out, length >> 8);
    appendByte(out, length);
    for (int k = 0; k < DhtIndexSlots; ++k) {
      int slot = file->dhtIndex.slots[n][k];
      if (slot < 0 || slot >= HuffmanSlotCount || !file->huffman[slot].defined) continue;
      const HuffmanTable& table = file->huffman[slot];
      appendByte(out, table.classByte);
      append(out, table.counts, 16);
      append(out, table.symbols, static_cast<size_t>(table.symbolCount));
    }
    changes[changeCount++] = SizeChange{position, int64_t(length) - file->dhtIndex.lengths[n]};
  }
  appendSource(out, source, size, copied, sosPosition + sosLength + 2);
  if (out.failed) return;

  // Frame header: P, Y, X, Nf and each component's identifier, sampling byte and table number.
  int64_t at = outputPosition(file->markerIndex.offsets[0xC0], changes, changeCount) + 4;
  patchByte(out, at++, file->precision);
  patchByte(out, at++, file->height >> 8);
  patchByte(out, at++, file->height);
  patchByte(out, at++, file->width >> 8);
  patchByte(out, at++, file->width);
  patchByte(out, at++, file->componentCount);
  for (int i = 0; i < file->componentCount && i < FrameComponentSlots; ++i) {
    const FrameComponent& c = file->components[i];
    patchByte(out, at++, c.id);
    patchByte(out, at++, (c.h & 15) * 16 + (c.v & 15));
    patchByte(out, at++, c.quantTable);
  }
  // Quantization tables, in zig-zag order with their own precision.
  for (const QuantTable& q : file->quant) {
    if (!q.defined || q.position <= 0) continue;
    at = outputPosition(q.position, changes, changeCount);
    patchByte(out, at++, q.pqTq);
    for (int k = 0; k < 64; ++k) {
      uint16_t value = q.values[NaturalOrder[k]];
      if (q.pqTq >= 16) patchByte(out, at++, value >> 8);
      patchByte(out, at++, value);
    }
  }
}

bool writeAll(FILE* stream, const void* data, size_t count) {
  return count == 0 || std::fwrite(data, 1, count, stream) == count;
}

// Writes what follows the scan in the source (bytes[scanEnd..size): its EOI, segments after the
// scan, data a camera appended) as it is, and an EOI after it when it holds none (a cut source),
// so that every output ends its image. False with JpegErrorWrite when a write fails.
bool writeTail(JpegFile* file, FILE* stream, JpegStream* source, int64_t scanEnd) {
  TimelineScope span(TimelineFinish);
  const int64_t size = fileLength(source);
  if (!streamCoverWindow(source, scanEnd, size)) {  // the tail read into the window
    file->error = JpegErrorValue;
    return false;
  }
  const uint8_t* bytes = streamWindowData(source);
  static const uint8_t eoi[2] = {0xFF, 0xD9};
  bool hasEoi = false;
  for (int64_t i = scanEnd; i + 1 < size && !hasEoi; ++i) hasEoi = bytes[i] == 0xFF && bytes[i + 1] == 0xD9;
  const size_t tail = scanEnd < size ? static_cast<size_t>(size - scanEnd) : 0;
  if (!writeAll(stream, bytes + scanEnd, tail) || (!hasEoi && !writeAll(stream, eoi, sizeof eoi))) {
    file->error = JpegErrorWrite;
    return false;
  }
  return true;
}

// Checks the frame before any decoding: a frame to transform, a scan, sizes the output can carry
// (kept: the source MCUs the output holds).
bool checkFrame(JpegFile* file, TransformFlags flags, KeptMcuGrid kept) {
  if (!file->hasFrame) {
    file->error = JpegErrorBaselineOnly;
    return false;
  }
  if (file->markerIndex.offsets[0xDA] <= 0) {
    file->error = JpegErrorScanEnd;  // the file ends before its scan
    return false;
  }
  // A height of 0 (defined later by a DNL marker) or width of 0 has no block grid to transform, and
  // a mirror that grows a side past 65535 could not be written into the frame header.
  if (file->width <= 0 || file->height <= 0 || file->maxH <= 0 || file->maxV <= 0 ||
      (flags.mirrorX && int64_t(kept.columns) * 8 * file->maxH > 65535) ||
      (flags.mirrorY && int64_t(kept.rows) * 8 * file->maxV > 65535)) {
    file->error = JpegErrorValue;
    return false;
  }
  return true;
}

// Writes everything up to the end of the SOS segment under the current tables and geometry.
bool writeHeader(JpegFile* file, FILE* destination, JpegStream* source, int64_t sosPosition, int32_t sosLength) {
  HeaderBuffer header{nullptr, 0, 0, false};
  // The segments in front of the scan stay in the window (they are never given back).
  bool ok = streamCoverWindow(source, 0, sosPosition + sosLength + 2);
  if (ok) assembleHeader(file, header, streamWindowData(source), fileLength(source), sosPosition, sosLength);
  ok = ok && !header.failed;
  if (!ok) file->error = JpegErrorValue;
  if (ok && !writeAll(destination, header.bytes, header.length)) {
    file->error = JpegErrorWrite;
    ok = false;
  }
  std::free(header.bytes);
  return ok;
}

// Empties the output to start it again; false (JpegErrorWrite) on failure.
bool restartOutput(JpegFile* file, SafeWrite* output) {
  if (restartSafeWrite(output)) return true;
  file->error = JpegErrorWrite;
  return false;
}

enum class Outcome { Done, Failed, LacksCode };

// Row by row for transforms whose output MCU rows are the source MCU rows in the same order: each
// row is decoded into a window of one MCU row and coded at once with the file's own tables.
// LacksCode when a table cannot code the output (nothing is kept; the caller starts again).
// Rows up to quietRows were reported as decoded already (by the decoding in pieces): their stage-0
// reports are left out, so that the decoding stage keeps rising. A trimmed MCU column is decoded
// into the window and not coded.
Outcome streamRows(JpegFile* file, JpegStream* source, FILE* destination, int64_t sosPosition, int32_t sosLength,
                   TransformFlags flags, KeptMcuGrid kept, int32_t quietRows) {
  ScanComponent scanComponents[ScanComponentSlots] = {};
  int ns = 0;
  ScanDecoder* d = beginScanDecoding(file, source, scanComponents, sosPosition + 4, sosLength, flags, &ns);
  if (!d) return Outcome::Failed;
  if (scanCannotFill(d)) {  // the whole-plane path finds where such a scan fails
    endScanDecoding(d, nullptr);
    return Outcome::LacksCode;
  }
  const int32_t sourceMcuColumns = file->mcuColumns, sourceWidth = file->width;
  finishTransformGeometry(file, scanComponents, ns, flags);  // width or height only: rows keep their order
  trimTransformGeometry(file, flags, kept);
  BlockPlane rows[ScanComponentSlots] = {};
  BlockPlane coded[ScanComponentSlots] = {};  // the blocks of rows that the output holds
  int32_t firstBlockRow[ScanComponentSlots] = {0, 0, 0, 0};
  Outcome outcome = Outcome::Failed;
  ScanEncoder* e = nullptr;
  CodedCopy* copy = nullptr;
  for (int p = 0; p < ns; ++p) {
    int32_t columns, blockRows;
    sourceBlockGrid(d, p, &columns, &blockRows);
    rows[p].blockColumns = columns;
    rows[p].blockRows = scanComponents[p].v;
    rows[p].blocks = static_cast<int16_t*>(allocatePlaneMemory(size_t(columns) * size_t(rows[p].blockRows) * 64 * 2));
    if (!rows[p].blocks) {
      file->error = JpegErrorValue;
      goto done;
    }
    // Mirrored, the trimmed source column lands at the window's left edge.
    coded[p] = rows[p];
    coded[p].blocks += int64_t(sourceMcuColumns - file->mcuColumns) * scanComponents[p].h * 64;
  }
  if (!writeHeader(file, destination, source, sosPosition, sosLength)) goto done;
  e = beginScanEncoding(file, destination, ns, scanComponents);
  if (!e) goto done;
  // The symbols copied where they allow, else coded again; a trimmed row is always coded again.
  copy = file->mcuColumns == sourceMcuColumns ? beginCodedCopy(d, e, flags) : nullptr;
  for (int32_t row = 0; row < file->mcuRows; ++row) {
    TimelineScope span(TimelineRows);
    if (!advanceScanWindow(d)) goto done;
    const bool copied = copy && copyCodedMcuRow(copy, d, e) == RowCopy::Copied;
    for (int p = 0; p < ns; ++p) firstBlockRow[p] = row * scanComponents[p].v;
    // The decoder walks the source's whole MCU row, the encoder the part the output keeps.
    const int32_t codedMcuColumns = file->mcuColumns;
    file->mcuColumns = sourceMcuColumns;
    const bool decoded = copied || decodeMcuRow(d, row, rows, firstBlockRow);
    file->mcuColumns = codedMcuColumns;
    if (!decoded || (row > quietRows && !reportTransformProgress(file, 0, row, file->mcuRows))) goto done;
    if (!copied) encodeMcuRow(e, row, coded, firstBlockRow);
    if (encoderLacksCode(e)) {
      outcome = Outcome::LacksCode;
      goto done;
    }
    if (!reportTransformProgress(file, 1, row, file->mcuRows)) goto done;
  }
  endScanDecoding(d, source);
  d = nullptr;
  {
    int64_t scanEnd = streamTell(source);
    bool ok = endScanEncoding(e);
    e = nullptr;
    if (ok && !writeTail(file, destination, source, scanEnd)) ok = false;
    outcome = ok ? Outcome::Done : Outcome::Failed;
  }
done:
  endCodedCopy(copy);
  abandonScanEncoding(e);
  endScanDecoding(d, nullptr);
  freeBlockPlanes(rows);
  if (outcome == Outcome::LacksCode) {  // the whole-plane path decodes the source grid again
    file->mcuColumns = sourceMcuColumns;
    file->width = sourceWidth;
  }
  return outcome;
}

// What copies a scan's coded symbols between the output's header and its tail: 1 done (the
// decoder's reader left after the scan's last MCU), 0 failed (error set), below 0 given way (the
// output is to be started again), *reportedRow the last row reported as decoded.
typedef int (*ScanCopier)(JpegFile* file, ScanDecoder* d, FILE* destination, int ns,
                          const ScanComponent scanComponents[ScanComponentSlots], TransformFlags flags,
                          int32_t* reportedRow);

// The scan copied by the copier, the whole grid kept: the header, the copy and the tail. LacksCode
// where the copy gives way (the output is then to be started again and the geometry is the source's).
Outcome copyScan(JpegFile* file, JpegStream* source, FILE* destination, int64_t sosPosition, int32_t sosLength,
                 TransformFlags flags, int32_t* reportedRow, ScanCopier copier) {
  ScanComponent scanComponents[ScanComponentSlots] = {};
  int ns = 0;
  ScanDecoder* d = beginScanDecoding(file, source, scanComponents, sosPosition + 4, sosLength, flags, &ns);
  if (!d) return Outcome::Failed;
  const int32_t sourceWidth = file->width, sourceHeight = file->height;
  Outcome outcome = Outcome::LacksCode;
  if (!scanCannotFill(d)) {  // the whole-plane path finds where such a scan fails
    finishTransformGeometry(file, scanComponents, ns, flags);  // the width or height only
    if (!writeHeader(file, destination, source, sosPosition, sosLength)) {
      outcome = Outcome::Failed;
    } else {
      const int copied = copier(file, d, destination, ns, scanComponents, flags, reportedRow);
      if (copied >= 0) {
        endScanDecoding(d, copied > 0 ? source : nullptr);
        d = nullptr;
        outcome = copied > 0 && writeTail(file, destination, source, streamTell(source)) ? Outcome::Done
                                                                                               : Outcome::Failed;
      }
    }
  }
  endScanDecoding(d, nullptr);
  if (outcome == Outcome::LacksCode) {  // the next path decodes the source grid again
    file->width = sourceWidth;
    file->height = sourceHeight;
  }
  return outcome;
}

// Mirror-y and rotate-180 serially: the whole scan's coded symbols read into the copy (each row
// reported as decoded), then written from the last source row up (each reported as coded). Gives
// way where the copy cannot take a block, memory is short or a DC difference lacks a code.
int copyWholeScanSymbols(JpegFile* file, ScanDecoder* d, FILE* destination, int ns,
                         const ScanComponent scanComponents[ScanComponentSlots], TransformFlags flags,
                         int32_t* reportedRow) {
  ScanEncoder* e = beginScanEncoding(file, destination, ns, scanComponents);
  CodedCopy* copy = e ? beginCodedCopy(d, e, flags) : nullptr;
  int result = -1;
  if (copy) {
    TimelineScope span(TimelineDecode);
    for (int32_t row = 0; row < file->mcuRows && result < 0; ++row) {
      if (!advanceScanWindow(d)) {
        result = 0;
        break;
      }
      if (!readCodedScanRow(copy, d)) break;
      *reportedRow = row;
      if (!reportTransformProgress(file, 0, row, file->mcuRows)) result = 0;
      else if (row == file->mcuRows - 1) result = 1;
    }
  }
  if (result > 0) {
    TimelineScope span(TimelineEncode);
    for (int32_t row = 0; row < file->mcuRows && result > 0; ++row) {
      writeCodedScanRow(copy, e, row);
      if (encoderLacksCode(e)) result = -1;
      else if (!reportTransformProgress(file, 1, row, file->mcuRows)) result = 0;
    }
  }
  endCodedCopy(copy);
  if (result > 0) return endScanEncoding(e) ? 1 : 0;
  abandonScanEncoding(e);
  return result;
}

// Codes the decoded store: first with the file's own tables, and only when one lacks a code, again
// after the statistics pass has replaced it.
bool encodeFromStore(JpegFile* file, JpegStream* source, SafeWrite* output, CoefficientStore* store,
                     int64_t sosPosition, int32_t sosLength, int ns, ScanComponent scanComponents[ScanComponentSlots]) {
  int64_t scanEnd = streamTell(source);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1) {  // count the symbols and replace the tables that lack a code
      if (!restartOutput(file, output)) return false;
      if (!encodeScan(file, nullptr, true, ns, scanComponents, store)) return false;
    }
    if (!writeHeader(file, output->stream, source, sosPosition, sosLength)) return false;
    if (!encodeScan(file, output->stream, false, ns, scanComponents, store)) {
      if (file->error || attempt == 1) return false;
      continue;  // a symbol without a code
    }
    return writeTail(file, output->stream, source, scanEnd);
  }
  return false;
}

// After the whole scan is in the store: the output's geometry and the store's mirrors cut to the kept grid.
void keepStoredGrid(JpegFile* file, CoefficientStore* store, TransformFlags flags, KeptMcuGrid kept) {
  trimTransformGeometry(file, flags, kept);
  store->keptColumns = kept.columns;
  store->keptRows = kept.rows;
}

// Decodes the whole scan into the store, then codes it (rows up to reportedRow reported as decoded).
bool rewriteFromStore(JpegFile* file, JpegStream* source, SafeWrite* output, CoefficientStore* store,
                      int64_t sosPosition, int32_t sosLength, TransformFlags flags, KeptMcuGrid kept,
                      int32_t reportedRow = -1) {
  ScanComponent scanComponents[ScanComponentSlots] = {};
  int ns = decodeScan(file, source, scanComponents, sosPosition + 4, sosLength, store, flags, reportedRow);
  if (ns) keepStoredGrid(file, store, flags, kept);
  return ns && encodeFromStore(file, source, output, store, sosPosition, sosLength, ns, scanComponents);
}

bool rewrite(JpegFile* file, JpegStream* source, SafeWrite* output, CoefficientStore* store,
             const TransformOptions& options) {
  const TransformFlags flags = options.flags;
  {
    TimelineScope span(TimelineRead);
    if (!readJpegSegments(file, source, nullptr, true, true)) return false;
  }
  const KeptMcuGrid kept = keptMcuGrid(file, options);
  if (!checkFrame(file, flags, kept)) return false;
  int64_t sosPosition = file->markerIndex.offsets[0xDA];
  int32_t sosLength = file->markerIndex.lengths[0xDA];
  // Row by row where the rows keep their order (serially: its progress, decoding and coding each row
  // in turn, is what a failure's last report shows).
  // With the worker threads, the transforms without a transpose copy the scan's coded symbols in
  // pieces and write them in bands, the whole grid kept; where that gives way, as below.
  int32_t reported = -1;
  if (!flags.transpose && !store->everyTransform && store->byteLimit == 0 && workerThreadCount() > 1 &&
      !source->windowed && kept.columns == file->mcuColumns && kept.rows == file->mcuRows) {
    Outcome outcome = copyScan(file, source, output->stream, sosPosition, sosLength, flags, &reported,
                               copyMcuRowsInPieces);
    if (outcome != Outcome::LacksCode) return outcome == Outcome::Done;
    if (!restartOutput(file, output)) return false;
    if (reported == file->mcuRows - 1 || flags.mirrorY)  // a DC difference without a code, or a mirror-y
      return rewriteFromStore(file, source, output, store, sosPosition, sosLength, flags, kept, reported);
  }
  if (!flags.mirrorY && !flags.transpose && !store->everyTransform) {
    // With the worker threads the scan is decoded in pieces into the store and coded in bands; where
    // that gives way (damage among others), row by row as serially, from the rows reported on.
    ScanComponent scanComponents[ScanComponentSlots] = {};
    int ns = decodeScanInPiecesOnly(file, source, scanComponents, sosPosition + 4, sosLength, store, flags, &reported);
    if (ns > 0) {
      keepStoredGrid(file, store, flags, kept);
      return encodeFromStore(file, source, output, store, sosPosition, sosLength, ns, scanComponents);
    }
    if (ns == 0) return false;
    Outcome outcome = streamRows(file, source, output->stream, sosPosition, sosLength, flags, kept, reported);
    if (outcome != Outcome::LacksCode) return outcome == Outcome::Done;
    if (!restartOutput(file, output)) return false;
  }
  // Mirror-y and rotate-180 on one thread, the whole grid kept: the coded symbols copied where they
  // can be (with worker threads, in pieces above).
  if (flags.mirrorY && !flags.transpose && !store->everyTransform && store->byteLimit == 0 &&
      workerThreadCount() < 2 && kept.columns == file->mcuColumns && kept.rows == file->mcuRows) {
    Outcome outcome = copyScan(file, source, output->stream, sosPosition, sosLength, flags, &reported,
                               copyWholeScanSymbols);
    if (outcome != Outcome::LacksCode) return outcome == Outcome::Done;
    if (!restartOutput(file, output)) return false;
  }
  return rewriteFromStore(file, source, output, store, sosPosition, sosLength, flags, kept, reported);
}

}  // namespace

bool transformJpegInto(JpegFile* file, const char* sourcePath, SafeWrite* output, TransformFlags flags,
                       CoefficientStore* store) {
  return transformJpegInto(file, sourcePath, output, TransformOptions{flags, false}, store);
}

bool transformJpegInto(JpegFile* file, const char* sourcePath, SafeWrite* output, const TransformOptions& options,
                       CoefficientStore* store) {
  resetJpegFile(file);
  if (!output || !output->stream) {
    file->error = JpegErrorWrite;
    return false;
  }
  CoefficientStore* own = store ? nullptr : createCoefficientStore();
  if (!store && !own) {
    file->error = JpegErrorValue;
    return false;
  }
  // The source is read (whole, or through a window), then closed before the caller replaces it (it may be the target).
  JpegStream* source = nullptr;
  bool ok = false;
  {
    TimelineScope span(TimelineRead);
    source = openJpegFile(file, sourcePath);
    // One thread reads the source through a window a step ahead of the decoder; the pieces on the
    // worker threads read the file held whole.
    ok = source && (workerThreadCount() < 2 ? streamBeginWindow(source) : streamLoadWhole(source));
  }
  if (!source) {
    destroyCoefficientStore(own);
    return false;
  }
  if (!ok) file->error = JpegErrorValue;
  ok = ok && rewrite(file, source, output, store ? store : own, options);
  if (!ok && file->error == JpegErrorWrite) noteSafeWriteError(output);  // errno of the failed write
  TimelineScope finishing(TimelineFinish);
  closeStream(source);
  destroyCoefficientStore(own);
  return ok;
}

bool transformJpegFile(JpegFile* file, const char* sourcePath, const char* destinationPath, TransformFlags flags,
                       SafeWriteOutcome* outcome, CoefficientStore* store) {
  return transformJpegFile(file, sourcePath, destinationPath, TransformOptions{flags, false}, outcome, store);
}

bool transformJpegFile(JpegFile* file, const char* sourcePath, const char* destinationPath,
                       const TransformOptions& options, SafeWriteOutcome* outcome, CoefficientStore* store) {
  SafeWrite output;
  if (!beginSafeWrite(&output, destinationPath, SafeWriteDefaultWaitMs)) {
    resetJpegFile(file);
    file->error = JpegErrorWrite;
    reportSafeWriteOutcome(&output, outcome);
    return false;
  }
  if (!transformJpegInto(file, sourcePath, &output, options, store)) {
    reportSafeWriteOutcome(&output, outcome);
    abandonSafeWrite(&output);
    return false;
  }
  bool ok = commitSafeWrite(&output);
  if (!ok) file->error = JpegErrorWrite;
  reportSafeWriteOutcome(&output, outcome);
  return ok;
}
