// Encoding a scan in bands of MCU rows on the worker threads: each band is coded on its own from
// a byte boundary with its true DC predictors and restart count, and the bands are then joined
// bit-exactly (each one shifted by the bits the one before left over, stuffing redone), giving
// exactly the bytes the serial encoder writes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

#include "transform/block_planes.h"
#include "transform/coefficient_store.h"

// What one band coded from a byte boundary. Up to its first restart marker its bits still have
// to be shifted behind the bits before the band; from the marker on they are final.
struct BandOutput {
  std::vector<uint8_t> bytes;  // entropy-coded data, 0xFF stuffed, as if the band began a byte
  bool hasMarker = false;      // a restart marker was written
  size_t headEnd = 0;          // with a marker: the whole bytes before it (their bits still to shift)
  uint32_t headBits = 0;       // and the 0..7 bits after them, before the marker's padding
  int headCount = 0;
  size_t markerAt = 0;         // where the marker's 0xFF stands (after the band's own padding)
  uint32_t tailBits = 0;       // the 0..7 bits after the last whole byte, not yet written
  int tailCount = 0;
  bool lacksCode = false;      // a symbol without a code in its table was met
};

// ---- In scan_encoder.cpp -----------------------------------------------------------------------

// An output pass into `output` (or a statistics pass with null) that starts at MCU firstMcu of the
// scan with the DC predictors the serial encoder has there.
ScanEncoder* beginBandEncoding(JpegFile* file, BandOutput* output, int ns,
                               const ScanComponent scanComponents[ScanComponentSlots], int64_t firstMcu,
                               const int32_t predictors[ScanComponentSlots]);
// Ends a band: the whole bytes go to its output, the bits after them into its tail. Frees the
// encoder; false when memory ran short (error set).
bool endBandEncoding(ScanEncoder* e);
// Adds the symbol counts of one statistics pass to another's.
void addSymbolCounts(ScanEncoder* into, const ScanEncoder* from);
// The DC of the block at block row `by`, block column `bx` of component p in output MCU (row,
// column) of the store: what the bands read besides the rows they code.
int32_t storedDc(const CoefficientStore* store, const ScanComponent& sc, int p, int32_t row, int32_t column,
                 int32_t by, int32_t bx);

// ---- In encoder_bands.cpp ----------------------------------------------------------------------

// What the band passes answer when memory ran short for them: nothing is written, and the caller
// runs the serial pass, which needs only its own small state.
enum : int { BandsShortOfMemory = -2 };

// When the bands pay: below these the serial encoder is used. The tests lower them.
struct EncoderBandLimits {
  int minRowsPerBand = 8;
  int bandsPerThread = 3;
  int64_t minBlocks = 16 * 1024;  // blocks of the whole image
  size_t maxBandBytes = 0;        // 0: none; else a band's output may not pass it, as if memory ran short
};
EncoderBandLimits& encoderBandLimits();
// Output passes coded in bands since the process started (the tests read it).
int scansCodedInBands();

// Bands worth coding the file's image in (1: encode serially), from its frame.
int encoderBandCount(const JpegFile* file);
// The output pass over the store in `bands` bands, written to stream in order as they are finished
// (the calling thread writes each band once the bands before it are written, while the later ones
// are still being coded); reports stage 1 on the calling thread. 1 done, 0 failed (error set: 19
// cancelled, 21 writing), -1 a symbol lacks a code (the output is to be made again), BandsShortOfMemory
// when memory ran short (no error set: the stream is back at the scan's start, where the bands
// written so far are the serial encoder's own bytes, and the serial encoder can do the pass).
int encodeOutputInBands(JpegFile* file, FILE* stream, int ns, const ScanComponent* scanComponents,
                        const CoefficientStore* store, int bands);
// What the output pass in bands codes: the DCs of each component's last output block of MCU row
// `row` (where the next row's predictors start), and the coding of one output MCU row.
struct BandRows {
  void (*lastDcs)(void* context, int32_t row, int32_t predictors[ScanComponentSlots]);
  void (*codeRow)(void* context, ScanEncoder* e, int32_t row);
  void* context;
  double bytesPerRow;  // about what a row's output takes (0: not known), kept free in a band's memory
};
// The output pass of encodeOutputInBands over other rows than the store's, with the same answers.
int encodeRowsInBands(JpegFile* file, FILE* stream, int ns, const ScanComponent* scanComponents,
                      const BandRows& source, int bands);
// The output pass of encodeRowsInBands in steps, for a caller that runs the bands among tasks of
// its own: begin (null when memory is short), code each band once on any thread, poll on the
// calling thread (it writes the bands that are ready and reports stage 1) and end (ran: whether
// the tasks ran through; the answers of encodeOutputInBands; frees the pass).
struct BandPass;
BandPass* beginBandPass(JpegFile* file, FILE* stream, int ns, const ScanComponent* scanComponents,
                        const BandRows& source, int bands);
void codeBandOfPass(BandPass* pass, int band);
bool pollBandPass(void* pass);
// The poll's writing alone, without a report.
void writeBandsOfPass(BandPass* pass);
int endBandPass(BandPass* pass, bool ran);
// Writes bands already coded joined, in order, and the final padding: the serial encoder's bytes,
// as the output pass joins its bands while they finish. 1 done, 0 writing failed,
// BandsShortOfMemory when memory ran short for the shifts.
int writeJoinedBands(std::vector<BandOutput>& bands, FILE* stream);
// The statistics pass in bands (reporting stage 1 at 0 on the calling thread, as the serial count
// does), then the tables that lack a code replaced: 1 done, 0 failed as endScanEncoding or
// cancelled (19), BandsShortOfMemory when memory ran short for the bands (no error set).
int countSymbolsInBands(JpegFile* file, int ns, const ScanComponent* scanComponents, const CoefficientStore* store,
                         int bands);

