// Fuzz target: the EXIF block operations (TIFF parse, capture date, save, read, replace from file
// and memory) on any bytes taken as a JPEG file and as a ".xif" block.
#include "fuzz_jpeg_harness.h"
#include "fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  exerciseExifBlock(data, size, fuzzScratchFolder());
  return 0;
}
