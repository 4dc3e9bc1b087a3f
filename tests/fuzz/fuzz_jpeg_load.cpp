// Fuzz target: loadJpegFile with EXIF and XMP on, then the transform's segment read, on any bytes.
#include <unistd.h>

#include <filesystem>

#include "fuzz_jpeg_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = fuzzScratchFolder() + "/qm_fuzz_jpeg_" + std::to_string(getpid());
  static bool made = std::filesystem::create_directories(folder);
  (void)made;
  exerciseJpegLoad(data, size, folder);
  return 0;
}
