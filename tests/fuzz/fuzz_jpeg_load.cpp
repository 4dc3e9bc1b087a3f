// Fuzz target: loadJpegFile with EXIF and XMP on, then the transform's segment read, on any bytes.
#include "fuzz_jpeg_harness.h"
#include "fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  exerciseJpegLoad(data, size, fuzzScratchFolder());
  return 0;
}
