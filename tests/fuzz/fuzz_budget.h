// The work a fuzz target of the transforms gives one input, bounded by the image size its bytes
// declare, so that no input comes near libFuzzer's time limit on a loaded two-processor machine.
#pragma once
#include <cstddef>
#include <cstdint>

// Pixel-runs one input may take: a run is one transform of the whole declared frame.
enum : uint64_t { FuzzPixelRunBudget = 2000000 };

// The largest frame any start-of-frame marker in the bytes declares, in pixels (every candidate
// counted wherever it stands, so that no reader, however lenient, finds a larger one); 1 when none.
inline uint64_t fuzzDeclaredPixels(const uint8_t* data, size_t size) {
  uint64_t largest = 1;
  for (size_t i = 0; i + 9 <= size; ++i) {
    if (data[i] != 0xFF || data[i + 1] < 0xC0 || data[i + 1] > 0xCF) continue;
    if (data[i + 1] == 0xC4 || data[i + 1] == 0xC8 || data[i + 1] == 0xCC) continue;  // DHT, JPG, DAC
    const uint64_t height = (uint64_t{data[i + 5]} << 8) | data[i + 6];
    const uint64_t width = (uint64_t{data[i + 7]} << 8) | data[i + 8];
    if (height * width > largest) largest = height * width;
  }
  return largest;
}

// How many of `available` commands an input gets when each command costs `runsPerCommand` runs:
// all of them for small frames, fewer for larger ones, 0 for a frame too large for even one (the
// caller then runs a single command the cheaper way it has).
inline int fuzzCommandCount(const uint8_t* data, size_t size, int available, int runsPerCommand) {
  const uint64_t fit = FuzzPixelRunBudget / (fuzzDeclaredPixels(data, size) * uint64_t(runsPerCommand));
  return fit >= uint64_t(available) ? available : fit > 0 ? int(fit) : 0;
}

// The command an input starts with, taken from its bytes, so that over a run every command meets
// the large inputs too.
inline int fuzzFirstCommand(const uint8_t* data, size_t size, int available) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; i += 61) hash = (hash ^ data[i]) * 16777619u;
  return int(hash % uint32_t(available));
}
