// Fuzz target: arbitrary bytes as a JPEG file through all six lossless transforms. No crash, leak,
// endless loop or huge allocation; and every file the transform writes must transform again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_scratch.h"
#include "jpeg/jpeg_file.h"
#include "transform/transform.h"

namespace {
std::string scratchFile(const char* name) { return fuzzScratchFile("transform", name); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input = scratchFile("in.jpg"), output = scratchFile("out.jpg"),
                           again = scratchFile("again.jpg");
  FILE* f = std::fopen(input.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  JpegFile* file = createJpegFile();
  for (const TransformCommand& c : TransformCommands) {
    const TransformFlags& t = c.flags;
    if (!transformJpegFile(file, input.c_str(), output.c_str(), t.mirrorX, t.mirrorY, t.transpose, t.negative))
      continue;
    // What we wrote must decode: transform it once more.
    if (!transformJpegFile(file, output.c_str(), again.c_str(), false, false, false, true)) {
      std::fprintf(stderr, "%s succeeded but its output does not decode (error %d)\n", c.name, file->error);
      std::abort();
    }
  }
  destroyJpegFile(file);
  return 0;
}
