// Where one transform's time goes, for the benchmark's timeline: spans of work with their phase,
// each on the thread that did it (the calling thread's serial stretches and every worker task).
// Nothing is recorded unless a caller has set a timeline.
#pragma once
#include <mutex>
#include <vector>

enum TimelinePhase : int {
  TimelineRead,    // opening and reading the source, walking its segments
  TimelineDecode,  // decoding the scan into the store: serially, or one piece on a worker
  TimelineIndex,   // the pieces joined: DCs mended, the store's index written
  TimelineRows,    // row by row: each MCU row decoded (or copied) and coded at once
  TimelineEncode,  // coding the output from the store: serially, or one band on a worker
  TimelineJoin,    // the bands shifted behind the bits before them and written in order
  TimelineFinish,  // what follows the scan written, the source closed
  TimelinePhaseCount
};

struct TimelineSpan {
  int phase;
  double start, end;  // seconds on the steady clock
};

struct TransformTimeline {
  std::mutex lock;
  std::vector<TimelineSpan> spans;
};

// Records the spans of every transform from now on into timeline (null: stop recording).
void recordTransformTimeline(TransformTimeline* timeline);
// Seconds on the clock the spans use.
double timelineNow();

// A span of the phase from its construction to its end, when a timeline is being recorded.
class TimelineScope {
 public:
  explicit TimelineScope(int phase);
  ~TimelineScope();
  TimelineScope(const TimelineScope&) = delete;
  TimelineScope& operator=(const TimelineScope&) = delete;

 private:
  TransformTimeline* timeline_;
  int phase_;
  double start_;
};
