// Waiting in a portable test for something another thread or process does: the condition
// itself, checked every millisecond, with a bound that only a hang reaches.
#pragma once
#include <chrono>
#include <functional>
#include <thread>

// The longest a portable test waits for a condition before it calls it a hang.
constexpr std::chrono::seconds TestHangBound{60};

// The end of a test's wait that only a hang reaches: `bound` from when it is made.
class HangDeadline {
 public:
  explicit HangDeadline(std::chrono::milliseconds bound = TestHangBound)
      : end_(std::chrono::steady_clock::now() + bound) {}
  bool passed() const { return std::chrono::steady_clock::now() >= end_; }

 private:
  std::chrono::steady_clock::time_point end_;
};

// True as soon as `done` holds; false when `bound` passed first.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = TestHangBound) {
  const HangDeadline hang(bound);
  while (!done()) {
    if (hang.passed()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
