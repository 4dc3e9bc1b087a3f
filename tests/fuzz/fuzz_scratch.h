// Scratch files of the fuzz targets that go through files (the transforms read and write paths):
// in TMPDIR (else /tmp), named by the target and tagged per process, so parallel runs never meet.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>

inline std::string fuzzScratchFile(const char* target, const char* name) {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp");
  }();
  static const std::string tag = std::to_string(reinterpret_cast<uintptr_t>(&folder) & 0xFFFFF);
  return folder + "/qm-fuzz-" + target + "-" + tag + "-" + name;
}
