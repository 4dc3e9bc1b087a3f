// The clock and the median of the benchmarks and timing programs, in one place, so that every
// one of them measures the same way (the steady clock: the performance counter under Windows).
#pragma once
#include <algorithm>
#include <chrono>
#include <vector>

inline double secondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
inline double millisecondsNow() { return 1000.0 * secondsNow(); }

// The middle of the measurements (the upper one of the two middles of an even count); -1 when
// there are none.
inline double median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}
