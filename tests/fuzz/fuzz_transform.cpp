// Fuzz target: arbitrary bytes as a JPEG file through the lossless transforms (fewer for large
// frames, one at least), every other one with its partial edge blocks trimmed. No crash, leak,
// endless loop or huge allocation; and every file the transform writes must transform again.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_budget.h"
#include "fuzz_scratch.h"
#include "jpeg/jpeg_file.h"
#include "transform/transform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input = fuzzScratchFile("in.jpg"), output = fuzzScratchFile("out.jpg"),
                           again = fuzzScratchFile("again.jpg");
  FILE* f = std::fopen(input.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  // Every command for small frames, fewer for larger ones, one at least.
  const int available = TransformCommandAllCount;
  const int commands = std::max(1, fuzzCommandCount(data, size, available, 2));
  const int first = fuzzFirstCommand(data, size, available);
  JpegFile* file = createJpegFile();
  for (int k = 0; k < commands; ++k) {
    const TransformCommand& c = TransformCommands[(first + k) % available];
    if (!transformJpegFile(file, input.c_str(), output.c_str(), TransformOptions{c.flags, k % 2 == 1})) continue;
    // What we wrote must decode: transform it once more.
    if (!transformJpegFile(file, output.c_str(), again.c_str(), TransformFlags{false, false, false, true})) {
      std::fprintf(stderr, "%s succeeded but its output does not decode (error %d)\n", c.name, file->error);
      std::abort();
    }
  }
  destroyJpegFile(file);
  return 0;
}
