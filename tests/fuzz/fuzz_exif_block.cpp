// Fuzz target: the EXIF block operations (TIFF parse, save, read, replace from file and memory) on
// any bytes taken as a JPEG file and as a ".xif" block.
#include <unistd.h>

#include <filesystem>

#include "fuzz_jpeg_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = fuzzScratchFolder() + "/qm_fuzz_exif_" + std::to_string(getpid());
  static bool made = std::filesystem::create_directories(folder);
  (void)made;
  exerciseExifBlock(data, size, folder);
  return 0;
}
