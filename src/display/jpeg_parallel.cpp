// Parallel decoding of the preview. A single sequential scan is cut into pieces that threads
// decode at once: at restart markers where the scan has them, else at guessed places in the data,
// from which a speculative decode (keeping no coefficients) soon falls into step with the decode
// of the piece before; the boundaries both runs pass tell where, and the DC predictors there. The
// image is then made in bands of MCU rows, each from a true state found so, and each band checks
// that its decode arrives at the very state the next band started from. Anything else (damage,
// a piece that never falls into step, a mismatch) gives up, and the serial decoder does the work,
// so every file decodes exactly as it does serially. Multi-scan files get their output stage in
// bands of MCU rows over the finished coefficient planes.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "base/worker_pool.h"
#include "display/jpeg_decoder_internal.h"
#include "display/jpeg_output.h"
#include "jpeg/entropy_search.h"

namespace jpegdec {
namespace {

// The room for kept coefficients, held from one decode to the next: a 24-megapixel preview keeps
// about 25 MB, and memory fresh from the system costs its page faults and its zeroing at every
// selection (the Windows heap gives large blocks back at once). Up to KeptRoomLimit bytes are held.
constexpr size_t KeptRoomLimit = size_t(64) << 20;

struct KeptRoom {
  std::mutex lock;
  std::vector<std::vector<int16_t>> held;
};

KeptRoom& keptRoom() {
  static KeptRoom* room = new KeptRoom;  // never destroyed, like the worker pool
  return *room;
}

// Gives the held room to the runs (capacity only: each run's coefficients start empty).
void takeKeptRoom(std::vector<SpeculativeRun>* runs) {
  KeptRoom& room = keptRoom();
  std::lock_guard<std::mutex> g(room.lock);
  for (size_t k = 0; k < runs->size() && !room.held.empty(); ++k) {
    (*runs)[k].coefs.swap(room.held.back());
    (*runs)[k].coefs.clear();
    room.held.pop_back();
  }
}

// Keeps the runs' room for the next decode, as far as the limit allows.
void returnKeptRoom(std::vector<SpeculativeRun>* runs) {
  KeptRoom& room = keptRoom();
  std::lock_guard<std::mutex> g(room.lock);
  size_t bytes = 0;
  for (const std::vector<int16_t>& v : room.held) bytes += v.capacity() * sizeof(int16_t);
  try {
    for (SpeculativeRun& run : *runs) {
      const size_t size = run.coefs.capacity() * sizeof(int16_t);
      if (size == 0 || bytes + size > KeptRoomLimit) continue;
      room.held.emplace_back();
      room.held.back().swap(run.coefs);
      bytes += size;
    }
  } catch (const std::bad_alloc&) {  // no room for the list: the rest is freed
  }
}

// The room lent to a decode's runs, given back however the decode ends.
struct KeptRoomLoan {
  std::vector<SpeculativeRun>* runs;
  explicit KeptRoomLoan(std::vector<SpeculativeRun>* r) : runs(r) {
    if (runs) takeKeptRoom(runs);
  }
  ~KeptRoomLoan() {
    if (runs) returnKeptRoom(runs);
  }
};

// Rows of band w of n over `rows` MCU rows: [bandRow(w), bandRow(w + 1)).
int bandRow(int w, int n, int rows) { return (int)((long long)rows * w / n); }

// The first MCU whose state a band must know: that of the row above its first (its context).
int bandNeed(int firstRow, int mcusX) { return firstRow > 0 ? (firstRow - 1) * mcusX : 0; }

// True states at the start of every restart interval that a band needs, from the markers.
bool statesFromRestarts(const Frame& f, int total, int mcusX, int bands, std::vector<ScanState>* starts) {
  const int interval = f.restartInterval;
  if (interval > total / (2 * bands)) return false;  // too few markers to split at
  const uint8_t* p = f.data + f.pos;
  const uint8_t* end = f.data + f.size;
  int markers = 0;  // RSTn markers passed
  for (int w = 0; w < bands; ++w) {
    ScanState s = scanStartState(f);
    int k = bandNeed(bandRow(w, bands, f.mcusY), mcusX) / interval;  // interval holding it
    if (k > 0) {
      while (markers < k) {
        const size_t left = (size_t)(end - p), at = findMarkerInEntropyCodedData(p, left);
        if (at + 1 >= left) return false;  // no marker, or a 0xFF as the last byte
        p += at;
        if (p[1] < 0xD0 || p[1] > 0xD7) return false;  // not the markers of a sound scan
        p += 2;
        ++markers;
      }
      s.byte = p;
      s.mcu = k * interval;
      s.restartsLeft = interval;
      s.expectedRestart = k & 7;
    }
    starts->push_back(s);
  }
  return true;
}

// A speculative run brought into step: global MCU = base + local, true predictor = relative +
// offset, valid from local index `from` on.
struct InStep {
  int base = 0;
  int from = 0;
  int offset[4] = {0, 0, 0, 0};
};

ScanState trueState(const ScanBoundary& b, const InStep& s) {
  ScanState t = b.state;
  t.mcu = s.base + b.state.mcu;
  for (int i = 0; i < 4; ++i) t.preds[i] = b.state.preds[i] + s.offset[i];
  return t;
}

bool placeBefore(const ScanState& a, const ScanState& b) {
  return a.byte < b.byte || (a.byte == b.byte && a.bit < b.bit);
}

// The first boundary that the true run `prev` and the guessed run `next` share.
bool findStep(const SpeculativeRun& prev, const InStep& prevStep, const SpeculativeRun& next, InStep* step) {
  size_t i = 0, j = 0;
  while (i < prev.tail.size() && j < next.head.size()) {
    const ScanState& a = prev.tail[i].state;
    const ScanState& b = next.head[j].state;
    if (a.mcu < prevStep.from || placeBefore(a, b)) {
      ++i;
    } else if (placeBefore(b, a)) {
      ++j;
    } else {
      ScanState t = trueState(prev.tail[i], prevStep);
      step->base = t.mcu - b.mcu;
      step->from = b.mcu;
      for (int c = 0; c < 4; ++c) step->offset[c] = t.preds[c] - b.preds[c];
      return true;
    }
  }
  return false;
}

// The last boundary of a run that lies in step with the true decode, or null.
const ScanBoundary* lastTrueBoundary(const SpeculativeRun& run, const InStep& step) {
  for (const std::vector<ScanBoundary>* list : {&run.tail, &run.checkpoints})
    if (!list->empty() && list->back().state.mcu >= step.from) return &list->back();
  return nullptr;
}

// True states spread over a scan without restart markers, from speculative runs of `pieces`
// pieces of its data, which ends at `end`; false when they do not make one unbroken, undamaged decode.
// The runs, brought into step, that a decode keeping its coefficients made.
struct KeptRuns {
  std::vector<SpeculativeRun> runs;
  std::vector<InStep> steps;
  std::vector<int> firstMcu;  // global index of the first MCU each run holds true
};

bool statesFromGuesses(const Frame& f, const uint8_t* end, int total, int pieces, std::vector<ScanState>* states,
                       KeptRuns* kept) {
  const bool keep = kept != nullptr;
  const uint8_t* begin = f.data + f.pos;
  const uint8_t* fileEnd = f.data + f.size;
  auto windowAfter = [&](const uint8_t* p) { return p + std::min(parallelLimits().stepWindow, (size_t)(fileEnd - p)); };
  std::vector<const uint8_t*> cut((size_t)pieces + 1);
  for (int k = 0; k <= pieces; ++k) {
    const uint8_t* p = begin + (size_t)(end - begin) * k / pieces;
    if (k > 0 && k < pieces && p[-1] == 0xFF) ++p;  // not into the middle of a stuffed 0xFF
    cut[k] = p;
  }
  std::vector<SpeculativeRun> runs((size_t)pieces);
  KeptRoomLoan loan(keep ? &runs : nullptr);  // until the runs move to `kept`
  auto guess = [&](int k) {
    if (keep) {  // room for the piece's share of the MCUs and some, so that the store seldom moves
      size_t share = (size_t)((double)total * (double)(cut[k + 1] - cut[k]) / (double)(end - begin + 1) * 1.25) + 64;
      runs[k].coefs.reserve(share * (size_t)keptMcuCoefs(f));
    }
    ScanState s = scanStartState(f);
    if (k > 0) s.byte = cut[k];
    bool last = k == pieces - 1;
    decodeSpeculatively(f, s, k > 0 ? windowAfter(cut[k]) : cut[0], last ? nullptr : cut[k + 1],
                        last ? nullptr : windowAfter(cut[k + 1]), total, k > 0, keep, &runs[k]);
  };
  if (!runWorkerTasksOf(pieces, guess)) return false;

  std::vector<InStep> steps((size_t)pieces);
  for (int k = 1; k < pieces; ++k) {
    if (findStep(runs[k - 1], steps[k - 1], runs[k], &steps[k])) continue;
    // Not in step within the window: decode this piece serially from the last true boundary.
    const ScanBoundary* known = lastTrueBoundary(runs[k - 1], steps[k - 1]);
    if (!known) return false;
    ScanState from = trueState(*known, steps[k - 1]);
    bool last = k == pieces - 1;
    SpeculativeRun bridge;
    decodeSpeculatively(f, from, from.byte, last ? nullptr : cut[k + 1], last ? nullptr : windowAfter(cut[k + 1]),
                        total - from.mcu, false, keep, &bridge);
    runs[k] = std::move(bridge);
    steps[k] = InStep();
    steps[k].base = from.mcu;
  }
  for (int k = 0; k < pieces; ++k) {
    const SpeculativeRun& run = runs[k];
    if (run.failedAt >= 0 && steps[k].base + run.failedAt < total) return false;  // damage
    int nextFrom = k + 1 < pieces ? steps[k + 1].base + steps[k + 1].from : total;
    for (const ScanBoundary& b : run.checkpoints) {
      if (b.state.mcu < steps[k].from) continue;
      ScanState t = trueState(b, steps[k]);
      if (t.mcu >= nextFrom) break;
      states->push_back(t);
    }
  }
  if (steps[pieces - 1].base + runs[pieces - 1].mcus < total) return false;
  if (keep) {
    for (int k = 0; k < pieces; ++k) kept->firstMcu.push_back(steps[k].base + steps[k].from);
    kept->runs = std::move(runs);
    kept->steps = std::move(steps);
  }
  return true;
}

// The kept coefficients of MCU g: from the last run that holds it true.
KeptMcu keptMcuAt(void* context, int g) {
  const KeptRuns& kept = *static_cast<const KeptRuns*>(context);
  size_t k = std::upper_bound(kept.firstMcu.begin(), kept.firstMcu.end(), g) - kept.firstMcu.begin() - 1;
  const SpeculativeRun& run = kept.runs[k];
  size_t local = (size_t)(g - kept.steps[k].base);
  return KeptMcu{run.coefs.data() + local * (size_t)run.mcuCoefs, kept.steps[k].offset};
}

// The bands' output from kept coefficients, each band on its own output stage over the frame.
bool emitKeptInBands(Frame* f, int scale, const JpegPixelTarget& target, int n, int rows, const KeptRuns* kept) {
  std::vector<std::unique_ptr<OutputStage>> stages((size_t)n);
  for (int w = 0; w < n; ++w) {  // here: init sets the components' output sizes in the frame
    stages[w].reset(new (std::nothrow) OutputStage);
    if (!stages[w] || !stages[w]->init(f, scale, target, true)) return false;
    stages[w]->setBand(bandRow(w, n, rows), bandRow(w + 1, n, rows));
  }
  std::vector<char> ok((size_t)n, 0);
  auto work = [&](int w) {
    std::vector<int16_t> strips[4];
    int16_t* stripPtr[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < f->componentCount; ++i) {
      strips[i].assign((size_t)f->comp[i].v * f->comp[i].blocksW * 64, 0);
      stripPtr[i] = strips[i].data();
    }
    int first = bandRow(w, n, rows), end = bandRow(w + 1, n, rows);
    for (int row = std::max(0, first - 1); row < std::min(rows, end + 1); ++row) {
      if (!fillRowFromKept(*f, row, keptMcuAt, const_cast<KeptRuns*>(kept), stripPtr)) return;
      stages[w]->mcuRowDecoded(row, stripPtr);
    }
    ok[w] = 1;
  };
  if (!runWorkerTasksOf(n, work)) return false;
  for (char b : ok)
    if (!b) return false;
  return true;
}

// One band's decode and output, on its own copy of the frame.
struct Band {
  int firstRow = 0, endRow = 0;
  ScanState start;
  ScanState reached;  // the state met at the next band's start
  bool ok = false;
};

}  // namespace

ParallelLimits& parallelLimits() {
  static ParallelLimits limits;
  return limits;
}

ParallelCounts& parallelCounts() {
  static ParallelCounts counts;
  return counts;
}

namespace {

// The pieces of the scan: false when it is not one to split, or a piece failed or did not join.
bool decodeInPieces(Frame* f, int scale, const JpegPixelTarget& target, int threads, bool* tried) {
  *tried = false;
  if (f->progressive || threads < 2) return false;
  int mcusX = 0;
  const int total = scanMcuCount(*f, &mcusX);
  const int rows = total / mcusX;
  const uint8_t* dataEnd = scanDataEnd(*f);
  const size_t bytes = (size_t)(dataEnd - (f->data + f->pos));
  const ParallelLimits& limits = parallelLimits();
  int n = (int)std::min<size_t>((size_t)threads, bytes / std::max<size_t>(1, limits.minBytesPerPiece));
  n = std::min(n, rows / std::max(1, limits.minRowsPerBand));
  if (n < 2 || (f->scanCount == 1 && f->componentCount != 1)) return false;

  *tried = true;
  prepareScanTables(f, true);
  std::vector<ScanState> starts;
  if (f->restartInterval > 0) {
    if (!statesFromRestarts(*f, total, mcusX, n, &starts)) return false;
  } else {
    std::vector<ScanState> states;
    // Where blocks are mostly their DC alone (reduced output), the speculative runs keep what they
    // decode and the bands need no second decode.
    if (f->comp[f->scanComp[0]].dcOnly) {
      std::unique_ptr<KeptRuns> kept(new (std::nothrow) KeptRuns);
      try {
        if (!kept) return false;
        KeptRoomLoan loan(nullptr);
        const bool found = statesFromGuesses(*f, dataEnd, total, n, &states, kept.get());
        loan.runs = &kept->runs;  // theirs now, given back when the output is made
        return found && emitKeptInBands(f, scale, target, n, rows, kept.get());
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
    if (!statesFromGuesses(*f, dataEnd, total, n, &states, nullptr)) return false;
    // Each band starts from the last known state at or before the MCU it needs.
    size_t i = 0;
    for (int w = 0; w < n; ++w) {
      int need = bandNeed(bandRow(w, n, rows), mcusX);
      while (i + 1 < states.size() && states[i + 1].mcu <= need) ++i;
      if (states.empty() || states[i].mcu > need) return false;
      starts.push_back(states[i]);
    }
  }
  std::vector<Band> bands((size_t)n);
  for (int w = 0; w < n; ++w) {
    bands[w].firstRow = bandRow(w, n, rows);
    bands[w].endRow = bandRow(w + 1, n, rows);
    bands[w].start = starts[w];
    if (w > 0 && starts[w].mcu <= starts[w - 1].mcu) return false;
  }
  auto work = [&](int w) {
    Band& b = bands[w];
    std::unique_ptr<Frame> own(new (std::nothrow) Frame(*f));
    std::unique_ptr<OutputStage> out(new (std::nothrow) OutputStage);
    if (!own || !out || !out->init(own.get(), scale, target, true)) return;
    out->setBand(b.firstRow, b.endRow);
    int endMcu = std::min(total, (b.endRow + 1) * mcusX);
    b.reached.mcu = w + 1 < n ? bands[w + 1].start.mcu : -1;
    b.ok = decodeScanRange(own.get(), out.get(), b.start, endMcu, w + 1 < n ? &b.reached : nullptr);
  };
  if (!runWorkerTasksOf(n, work)) return false;
  for (int w = 0; w < n; ++w) {
    if (!bands[w].ok) return false;
    if (w + 1 < n && !sameScanState(bands[w].reached, bands[w + 1].start)) return false;
  }
  return true;
}

}  // namespace

bool decodeScanInParallel(Frame* f, int scale, const JpegPixelTarget& target, int threads) {
  bool tried = false;
  bool done = decodeInPieces(f, scale, target, threads, &tried);
  if (done) ++parallelCounts().scansSplit;
  else if (tried) ++parallelCounts().scansLeft;
  return done;
}

bool emitPlanesInParallel(Frame* f, int scale, const JpegPixelTarget& target, int threads) {
  const ParallelLimits& limits = parallelLimits();
  int n = std::min(threads, f->mcusY / std::max(1, limits.minRowsPerBand));
  if ((long long)f->width * f->height < limits.minPlanePixels) n = 1;
  if (n < 2) return false;
  std::vector<std::unique_ptr<OutputStage>> stages((size_t)n);
  for (int w = 0; w < n; ++w) {  // here, not in the tasks: init sets the components' output sizes
    stages[w].reset(new (std::nothrow) OutputStage);
    if (!stages[w] || !stages[w]->init(f, scale, target, false)) return false;
    stages[w]->setBand(bandRow(w, n, f->mcusY), bandRow(w + 1, n, f->mcusY));
  }
  auto work = [&](int w) { stages[w]->emitFromPlanes(); };
  if (!runWorkerTasksOf(n, work)) return false;  // the serial output stage makes every row again
  ++parallelCounts().planesInBands;
  return true;
}

}  // namespace jpegdec
