// The reach of the scan's reader into the source's window (scan_window.h). What is hard: the window
// must hold every byte any reader of the row can fetch (the decoder's 8-byte loads, the coded copy's
// chunk read ahead of it) before the next check, whatever the data, damaged or not.
#include "transform/scan_window.h"

#include "transform/coded_copy_plain.h"
#include "transform/scan_decoder_internal.h"

using namespace scanbits;

namespace {

// Beyond the row's coded bytes: the coded copy unstuffs a chunk ahead of its reader (at most two raw
// bytes for each of its bytes and a marker's two), the bit buffer and its 8-byte loads.
enum : int64_t { ReaderLookahead = 2 * int64_t(codedcopy::ChunkBytes) + 2 + 64 };
// Kept behind the reader's position: the bytes its bit buffer holds, with room to spare.
enum : int64_t { KeptBehind = 2 * int64_t(codedcopy::ChunkBytes) + (int64_t(1) << 16) };

bool cover(ScanDecoder* d, int64_t from) {
  if (streamCoverWindow(d->window, from, from + d->windowReach)) return true;
  d->file->error = JpegErrorValue;  // the source could not be read
  return false;
}

}  // namespace

bool beginScanWindow(ScanDecoder* d, JpegStream* stream, int64_t scanStart) {
  d->window = stream->windowed ? stream : nullptr;
  if (!d->window) return true;
  int64_t blocks = 0;
  for (int p = 0; p < d->ns; ++p) blocks += int64_t(d->components[p].h) * d->components[p].v;
  d->windowReach = blocks * d->file->mcuColumns * int64_t(MaxBlockCodedBytes) + ReaderLookahead;
  d->windowKept = scanStart;
  return cover(d, scanStart);
}

bool advanceScanWindow(ScanDecoder* d) {
  if (!d->window) return true;
  const int64_t at = int64_t(d->reader.pos);
  streamReleaseBehind(d->window, d->windowKept, at - KeptBehind);
  return cover(d, at);
}

bool coverRestart(ScanDecoder* d, const ScanReader& r) {
  if (!d->window) return true;
  // The fill bytes and the marker first (a run of 0xFF is read whole with the byte behind it), then
  // the next interval's reach from the marker.
  const int64_t at = int64_t(takenPosition(r));
  if (!streamCoverWindow(d->window, at, at + 2)) {
    d->file->error = JpegErrorValue;
    return false;
  }
  return cover(d, int64_t(restartMarkerPosition(r)));
}
