// The transform's timeline recorder: one process-wide pointer, read once per span; when it is set,
// each span is appended under the timeline's lock (a few dozen spans per transform).
#include "transform/transform_timeline.h"

#include <atomic>
#include <chrono>

namespace {
std::atomic<TransformTimeline*> Recording{nullptr};
}

void recordTransformTimeline(TransformTimeline* timeline) { Recording.store(timeline); }

double timelineNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TimelineScope::TimelineScope(int phase)
    : timeline_(Recording.load(std::memory_order_relaxed)), phase_(phase), start_(0) {
  if (timeline_) start_ = timelineNow();
}

TimelineScope::~TimelineScope() {
  if (!timeline_) return;
  double end = timelineNow();
  try {
    std::lock_guard<std::mutex> hold(timeline_->lock);
    timeline_->spans.push_back(TimelineSpan{phase_, start_, end});
  } catch (...) {  // memory: the span is left out of the record
  }
}
