// Scratch files of the fuzz targets that go through files: one folder per process under the
// build folder's fuzz-scratch (never the system's temporary folder), removed as the process ends.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// This process's scratch folder, made at the first call. The path is never freed, so that it is
// still there for the removal at exit, after the statics are gone.
inline const std::string& fuzzScratchFolder() {
  static const std::string* folder = [] {
    const std::string* path = new std::string(std::string(QM_FUZZ_SCRATCH_DIR) + "/" + std::to_string(getpid()));
    std::error_code error;
    std::filesystem::create_directories(*path, error);
    return path;
  }();
  static const bool removedAtExit = std::atexit([] {
    std::error_code error;
    std::filesystem::remove_all(fuzzScratchFolder(), error);
  }) == 0;
  (void)removedAtExit;
  return *folder;
}

// The file `name` of this process's scratch folder.
inline std::string fuzzScratchFile(const char* name) { return fuzzScratchFolder() + "/" + name; }
