// The scan's output pass and statistics pass in bands of MCU rows on the worker threads, and the
// bit-exact join of the bands. A band starts at an MCU row with the predictors the serial encoder
// has there (the DC of each component's last block before it, or 0 after a restart) and its
// restart count; it is coded from a byte boundary, so its bits up to its first restart marker are
// shifted behind the 0..7 bits the bands before left over, and 0xFF stuffing is done again.
#include "transform/encoder_bands.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "base/worker_pool.h"
#include "transform/transform_timeline.h"

namespace {

struct Carry {
  uint32_t bits = 0;  // the low `count` bits
  int count = 0;      // 0..7
};

// The last data byte of stuffed bytes [0, end) (end > 0): a 0x00 after 0xFF is its stuffing.
uint8_t lastDataByte(const std::vector<uint8_t>& bytes, size_t end) {
  if (bytes[end - 1] == 0x00 && end >= 2 && bytes[end - 2] == 0xFF) return 0xFF;
  return bytes[end - 1];
}

// Where a band's bits need shifting: the whole bytes [0, end) and the bits after them.
void bandHead(const BandOutput& b, size_t* end, Carry* bits) {
  *end = b.hasMarker ? b.headEnd : b.bytes.size();
  bits->bits = b.hasMarker ? b.headBits : b.tailBits;
  bits->count = b.hasMarker ? b.headCount : b.tailCount;
}

// The bits a band leaves over for the next when the bits `in` came before it.
Carry carryAfter(const BandOutput& b, Carry in) {
  if (b.hasMarker) return Carry{b.tailBits, b.tailCount};
  size_t end;
  Carry p;
  bandHead(b, &end, &p);
  int n = (in.count + p.count) & 7;
  uint32_t window = end > 0 ? (uint32_t(lastDataByte(b.bytes, end)) << p.count) | p.bits
                            : (in.bits << p.count) | p.bits;
  return Carry{window & ((1u << n) - 1), n};
}

inline uint8_t* putStuffed(uint8_t* out, uint32_t byte) {
  *out++ = uint8_t(byte);
  if (uint8_t(byte) == 0xFF) *out++ = 0x00;
  return out;
}

// A band's bytes shifted, in memory that is not filled beforehand (room for every byte stuffed,
// of which only what is written is touched).
struct ShiftedBytes {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;
  size_t capacity = 0;
};

// The band's bytes behind the bits `in` (count > 0): its head shifted and stuffed again, padded
// before its first marker, the rest as it is. Eight bytes at a time where none of them is 0xFF.
void shiftBand(const BandOutput& b, Carry in, ShiftedBytes* result) {
  size_t end;
  Carry p;
  bandHead(b, &end, &p);
  const size_t rest = b.hasMarker ? b.bytes.size() - b.markerAt : 0;
  const size_t most = 2 * end + rest + 16;  // every byte stuffed at worst, the padding and its stuffing
  if (result->capacity < most) {
    result->data.reset(new uint8_t[most]);
    result->capacity = most;
  }
  uint8_t* out = result->data.get();
  const uint8_t* src = b.bytes.data();
  uint64_t acc = in.bits;  // the low n bits are pending
  const int n = in.count;
  size_t i = 0;
  while (i < end) {
    if (i + 8 <= end) {
      uint64_t word;
      std::memcpy(&word, src + i, 8);
      uint64_t inverted = ~word;
      if (((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull) == 0) {
        // Seven whole bytes out per step: the pending bits, then 56 bits of the word.
        uint64_t big = 0;
        for (int k = 0; k < 7; ++k) big = (big << 8) | src[i + k];
        uint64_t bits = (acc << 56) | big;  // n + 56 bits, n <= 7
        for (int k = 0; k < 7; ++k) out = putStuffed(out, uint32_t(bits >> (n + 48 - 8 * k)) & 0xFF);
        acc = big & ((uint64_t(1) << n) - 1);
        i += 7;
        continue;
      }
    }
    uint32_t byte = src[i];
    if (byte == 0xFF) ++i;  // its stuffed 0x00
    ++i;
    acc = (acc << 8) | byte;
    out = putStuffed(out, uint32_t(acc >> n) & 0xFF);
    acc &= (uint64_t(1) << n) - 1;
  }
  int count = n + p.count;
  acc = (acc << p.count) | p.bits;
  if (count >= 8) {
    out = putStuffed(out, uint32_t(acc >> (count - 8)) & 0xFF);
    count -= 8;
    acc &= (uint64_t(1) << count) - 1;
  }
  if (b.hasMarker) {
    if (count > 0) out = putStuffed(out, uint32_t((acc << (8 - count)) | ((1u << (8 - count)) - 1)) & 0xFF);
    std::memcpy(out, src + b.markerAt, rest);
    out += rest;
  }
  result->size = static_cast<size_t>(out - result->data.get());
}

// The DC predictors the serial encoder has at the start of MCU row `row`: 0 at the scan's start
// and at a restart, else the DC of each component's last block before it.
void predictorsAt(const JpegFile* file, const BandRows& source, int32_t row, int32_t predictors[ScanComponentSlots]) {
  for (int p = 0; p < ScanComponentSlots; ++p) predictors[p] = 0;
  int64_t mcu = int64_t(row) * file->mcuColumns;
  if (mcu == 0 || (file->restartInterval > 0 && mcu % file->restartInterval == 0)) return;
  source.lastDcs(source.context, row - 1, predictors);
}

// The store's rows for the bands.
struct StoreRows {
  int ns;
  const ScanComponent* sc;
  const CoefficientStore* store;
  int32_t lastColumn;
};

void storeLastDcs(void* context, int32_t row, int32_t predictors[ScanComponentSlots]) {
  const StoreRows* s = static_cast<const StoreRows*>(context);
  for (int p = 0; p < s->ns; ++p)
    predictors[p] = storedDc(s->store, s->sc[p], p, row, s->lastColumn, s->sc[p].v - 1, s->sc[p].h - 1);
}

void codeStoreRow(void* context, ScanEncoder* e, int32_t row) {
  encodeStoredMcuRow(e, row, static_cast<const StoreRows*>(context)->store);
}

int32_t bandRow(int w, int bands, int32_t rows) { return static_cast<int32_t>(int64_t(rows) * w / bands); }

// The progress of the bands, reported on the calling thread.
struct BandProgress {
  JpegFile* file;
  std::atomic<int32_t> rowsDone{0};
  int32_t reported = -1;
};

bool reportCounting(void* context) {  // the count reports the start of the encoding, as serially
  BandProgress* p = static_cast<BandProgress*>(context);
  return reportTransformProgress(p->file, 1, 0, p->file->mcuRows);
}

bool reportBands(void* context) {
  BandProgress* p = static_cast<BandProgress*>(context);
  int32_t done = p->rowsDone.load();
  if (done >= p->file->mcuRows) done = p->file->mcuRows - 1;  // the last report is the serial one's
  if (done == p->reported) return true;
  p->reported = done;
  return reportTransformProgress(p->file, 1, done, p->file->mcuRows);
}

// The bands joined as they are finished: the carries advance over the finished bands in order, any
// thread that has finished a band (or the calling thread, polling) shifts the bands whose carries
// are known behind the bits before them, and the calling thread writes the shifted bands in order,
// giving back their memory, while the later bands are still being coded.
struct BandJoin {
  std::vector<BandOutput>* bands;
  std::vector<Carry> carries;                   // carries[w]: the bits before band w, once known
  std::vector<ShiftedBytes> shifted;            // band w behind carries[w] (when that has bits)
  std::unique_ptr<std::atomic<bool>[]> coded;   // band w's output is complete (and lacks no code)
  std::unique_ptr<std::atomic<bool>[]> ready;   // band w is shifted: it can be written
  std::mutex lock;
  int known = 0;                 // carries[0..known] are known (under the lock)
  std::atomic<int> nextShift{0};  // the next band to shift, for whoever claims it
  std::atomic<bool> short_{false};  // memory ran short for a shift
  FILE* stream;                  // the calling thread's: bands 0..written-1 are in it
  int written = 0;
  bool failed = false;           // writing failed
  // The memory of bands written, for the bands still to be coded and shifted (its pages are
  // there already), under the lock.
  std::vector<std::vector<uint8_t>> spareBytes;
  std::vector<ShiftedBytes> spareShifted;

  BandJoin(std::vector<BandOutput>* b, FILE* s)
      : bands(b), carries(b->size() + 1), shifted(b->size()), coded(new std::atomic<bool>[b->size()]),
        ready(new std::atomic<bool>[b->size()]), stream(s) {
    for (size_t w = 0; w < b->size(); ++w) coded[w] = ready[w] = false;
  }
};

// Shifts the bands whose carries are known and that nobody has claimed yet.
void shiftKnownBands(BandJoin& j) {
  int known;
  {
    std::lock_guard<std::mutex> hold(j.lock);
    known = j.known;
  }
  for (int k = j.nextShift.load(); k < known;) {
    if (!j.nextShift.compare_exchange_weak(k, k + 1)) continue;  // k now holds the next unclaimed
    TimelineScope span(TimelineJoin);
    try {
      {
        std::lock_guard<std::mutex> hold(j.lock);
        if (!j.spareShifted.empty()) {
          j.shifted[k] = std::move(j.spareShifted.back());
          j.spareShifted.pop_back();
        }
      }
      if (j.carries[k].count) shiftBand((*j.bands)[k], j.carries[k], &j.shifted[k]);
      j.ready[k].store(true, std::memory_order_release);
    } catch (const std::bad_alloc&) {
      j.short_ = true;  // never ready: nothing from it on is written
    }
    k = j.nextShift.load();
  }
}

// Called by band w's task once its output is complete: the carries advance, then shifts.
void bandCoded(BandJoin& j, int w) {
  {
    std::lock_guard<std::mutex> hold(j.lock);
    j.coded[w] = true;
    const int n = static_cast<int>(j.bands->size());
    for (; j.known < n && j.coded[j.known]; ++j.known)
      j.carries[j.known + 1] = carryAfter((*j.bands)[j.known], j.carries[j.known]);
  }
  shiftKnownBands(j);
}

// On the calling thread: writes the shifted bands that follow the written ones.
void writeReadyBands(BandJoin& j) {
  const int n = static_cast<int>(j.bands->size());
  while (!j.failed && j.written < n && j.ready[j.written].load(std::memory_order_acquire)) {
    TimelineScope span(TimelineJoin);
    const int w = j.written;
    BandOutput& band = (*j.bands)[w];
    const uint8_t* bytes = j.carries[w].count ? j.shifted[w].data.get() : band.bytes.data();
    const size_t size = j.carries[w].count ? j.shifted[w].size : band.bytes.size();
    if (size && std::fwrite(bytes, 1, size, j.stream) != size) j.failed = true;
    try {
      std::lock_guard<std::mutex> hold(j.lock);
      j.spareBytes.emplace_back();
      j.spareBytes.back().swap(band.bytes);
      if (j.shifted[w].data) j.spareShifted.push_back(std::move(j.shifted[w]));
    } catch (const std::bad_alloc&) {
      // given back instead
    }
    std::vector<uint8_t>().swap(band.bytes);
    j.shifted[w] = ShiftedBytes{};
    ++j.written;
  }
}

// The final padding of the last band's bits; false when writing fails.
bool writeFinalPadding(const Carry& last, FILE* stream) {
  if (last.count == 0) return true;
  uint8_t pad[2];
  uint8_t* end = putStuffed(pad, (last.bits << (8 - last.count)) | ((1u << (8 - last.count)) - 1));
  size_t size = static_cast<size_t>(end - pad);
  return std::fwrite(pad, 1, size, stream) == size;
}

// Writes what is left of the join once every band is coded, and the final padding: 1 done, 0
// writing failed, BandsShortOfMemory when memory ran short for a shift.
int finishBandJoin(BandJoin& j) {
  shiftKnownBands(j);
  writeReadyBands(j);
  if (j.short_) return BandsShortOfMemory;
  const int n = static_cast<int>(j.bands->size());
  return !j.failed && j.written == n && writeFinalPadding(j.carries[n], j.stream) ? 1 : 0;
}

struct BandPoll {
  BandProgress* progress;
  BandJoin* join;
};

bool reportAndWriteBands(void* context) {
  BandPoll* p = static_cast<BandPoll*>(context);
  shiftKnownBands(*p->join);
  writeReadyBands(*p->join);
  return reportBands(p->progress);
}

}  // namespace

std::atomic<int> BandedScans{0};

int scansCodedInBands() { return BandedScans.load(); }

EncoderBandLimits& encoderBandLimits() {
  static EncoderBandLimits limits;
  return limits;
}

int encoderBandCount(const JpegFile* file) {
  const EncoderBandLimits& limits = encoderBandLimits();
  int64_t blocks = 0;
  for (int i = 0; i < file->componentCount && i < FrameComponentSlots; ++i)
    blocks += int64_t(file->components[i].h) * file->components[i].v;
  blocks *= int64_t(file->mcuColumns) * file->mcuRows;
  if (blocks < limits.minBlocks) return 1;
  int64_t bands = file->mcuRows / (limits.minRowsPerBand > 0 ? limits.minRowsPerBand : 1);
  // More bands than threads: the early ones are joined and written while the later ones are coded,
  // and the last ones, being short, finish close together.
  const int threads = workerThreadCount();
  if (threads < 2) return 1;
  const int64_t most = int64_t(threads) * (limits.bandsPerThread > 0 ? limits.bandsPerThread : 1);
  return static_cast<int>(bands < 1 ? 1 : bands < most ? bands : most);
}

int encodeOutputInBands(JpegFile* file, FILE* stream, int ns, const ScanComponent* sc, const CoefficientStore* store,
                        int bandCount) {
  StoreRows rows{ns, sc, store, file->mcuColumns - 1};
  return encodeRowsInBands(file, stream, ns, sc, BandRows{storeLastDcs, codeStoreRow, &rows, 0}, bandCount);
}

struct BandPass {
  JpegFile* file;
  FILE* stream;
  int ns;
  const ScanComponent* sc;
  BandRows source;
  std::vector<BandOutput> bands;
  std::vector<char> failed;  // band w's encoder or output could not grow
  std::atomic<bool> lacking{false};
  BandProgress progress;
  fpos_t scanStart;
  std::unique_ptr<BandJoin> join;
  BandPoll poll;

  BandPass(JpegFile* f, FILE* s, int n, const ScanComponent* c, const BandRows& r, int count)
      : file(f), stream(s), ns(n), sc(c), source(r), bands(size_t(count)), failed(size_t(count), 0), progress{f},
        join(new BandJoin(&bands, s)), poll{&progress, join.get()} {}
};

BandPass* beginBandPass(JpegFile* file, FILE* stream, int ns, const ScanComponent* sc, const BandRows& source,
                        int bandCount) {
  BandPass* pass = nullptr;
  try {
    pass = new BandPass(file, stream, ns, sc, source, bandCount);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (std::fgetpos(stream, &pass->scanStart) != 0) {  // the serial pass writes it
    delete pass;
    return nullptr;
  }
  return pass;
}

void codeBandOfPass(BandPass* pass, int w) {
  TimelineScope span(TimelineEncode);
  JpegFile* file = pass->file;
  const int bandCount = static_cast<int>(pass->bands.size());
  const int32_t first = bandRow(w, bandCount, file->mcuRows), end = bandRow(w + 1, bandCount, file->mcuRows);
  int32_t predictors[ScanComponentSlots];
  predictorsAt(file, pass->source, first, predictors);
  ScanEncoder* e =
      beginBandEncoding(file, &pass->bands[size_t(w)], pass->ns, pass->sc, int64_t(first) * file->mcuColumns, predictors);
  if (!e) {
    pass->failed[size_t(w)] = 1;
    return;
  }
  {
    std::lock_guard<std::mutex> hold(pass->join->lock);
    if (!pass->join->spareBytes.empty()) {  // a written band's memory
      pass->bands[size_t(w)].bytes.swap(pass->join->spareBytes.back());
      pass->join->spareBytes.pop_back();
      pass->bands[size_t(w)].bytes.clear();
    }
  }
  if (pass->source.bytesPerRow > 0) {  // room for about the band's share, so that its bytes never move
    try {
      pass->bands[size_t(w)].bytes.reserve(size_t(pass->source.bytesPerRow * double(end - first) * 1.25) + 4096);
    } catch (const std::bad_alloc&) {
      // the bytes grow as they come
    }
  }
  for (int32_t row = first; row < end; ++row) {
    if (workerCallCancelled() || pass->lacking.load(std::memory_order_relaxed)) break;
    pass->source.codeRow(pass->source.context, e, row);
    if (encoderLacksCode(e)) pass->lacking = true;
    ++pass->progress.rowsDone;
    workerMadeProgress();
  }
  if (!endBandEncoding(e)) pass->failed[size_t(w)] = 1;
  else if (!pass->lacking.load(std::memory_order_relaxed)) bandCoded(*pass->join, w);
  workerMadeProgress();  // the calling thread writes what is shifted
}

bool pollBandPass(void* pass) { return reportAndWriteBands(&static_cast<BandPass*>(pass)->poll); }

void writeBandsOfPass(BandPass* pass) {
  shiftKnownBands(*pass->join);
  writeReadyBands(*pass->join);
}

int endBandPass(BandPass* pass, bool ran) {
  std::unique_ptr<BandPass> owned(pass);
  JpegFile* file = pass->file;
  if (file->error == JpegErrorAborted) return 0;  // cancelled
  bool short_ = !ran || pass->join->short_;  // a band's task threw, or a shift had no memory
  for (char f : pass->failed) short_ = short_ || f;
  if (short_) {
    file->error = 0;  // the bands' own shortage, set from their threads: the serial pass may yet do
    // What was written is the serial encoder's own start: it codes the scan again from there.
    return std::fsetpos(pass->stream, &pass->scanStart) == 0 ? BandsShortOfMemory : 0;
  }
  if (pass->lacking) return -1;
  const int finished = finishBandJoin(*pass->join);
  if (finished == BandsShortOfMemory) return std::fsetpos(pass->stream, &pass->scanStart) == 0 ? BandsShortOfMemory : 0;
  if (finished == 0) {
    file->error = JpegErrorWrite;
    return 0;
  }
  ++BandedScans;
  return 1;
}

int encodeRowsInBands(JpegFile* file, FILE* stream, int ns, const ScanComponent* sc, const BandRows& source,
                      int bandCount) {
  BandPass* pass = beginBandPass(file, stream, ns, sc, source, bandCount);
  if (!pass) return BandsShortOfMemory;
  const bool ran = runWorkerTasks(bandCount, [](void* c, int w) { codeBandOfPass(static_cast<BandPass*>(c), w); },
                                  pass, pollBandPass, pass);
  return endBandPass(pass, ran);
}

int writeJoinedBands(std::vector<BandOutput>& bands, FILE* stream) {
  BandJoin join(&bands, stream);
  for (int w = 0; w < static_cast<int>(bands.size()); ++w) bandCoded(join, w);
  return finishBandJoin(join);
}

int countSymbolsInBands(JpegFile* file, int ns, const ScanComponent* sc, const CoefficientStore* store,
                        int bandCount) {
  const int32_t rows = file->mcuRows;
  std::vector<ScanEncoder*> counters(static_cast<size_t>(bandCount), nullptr);
  BandProgress progress{file};
  StoreRows storeRows{ns, sc, store, file->mcuColumns - 1};
  const BandRows source{storeLastDcs, codeStoreRow, &storeRows, 0};
  auto count = [&](int w) {
    TimelineScope span(TimelineEncode);
    int32_t first = bandRow(w, bandCount, rows), end = bandRow(w + 1, bandCount, rows);
    int32_t predictors[ScanComponentSlots];
    predictorsAt(file, source, first, predictors);
    ScanEncoder* e = beginBandEncoding(file, nullptr, ns, sc, int64_t(first) * file->mcuColumns, predictors);
    for (int32_t row = first; e && row < end && !workerCallCancelled(); ++row) encodeStoredMcuRow(e, row, store);
    counters[w] = e;
  };
  bool ok = runWorkerTasks(bandCount, [](void* c, int i) { (*static_cast<decltype(count)*>(c))(i); }, &count,
                           reportCounting, &progress);
  for (int w = 1; w < bandCount; ++w) {
    if (counters[w] && counters[0]) addSymbolCounts(counters[0], counters[w]);
    ok = ok && counters[w];
    abandonScanEncoding(counters[w]);
  }
  if (ok && counters[0]) return endScanEncoding(counters[0]) ? 1 : 0;
  abandonScanEncoding(counters[0]);
  if (file->error == JpegErrorAborted) return 0;  // cancelled
  file->error = 0;  // a counter could not be made: the serial count may yet do
  return BandsShortOfMemory;
}
