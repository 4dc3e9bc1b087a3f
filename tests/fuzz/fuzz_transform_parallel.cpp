// Differential fuzz target of the transforms: arbitrary bytes as a JPEG file through all the
// commands serially and with four threads (the banded encoder and the decoding in pieces opened to
// the smallest images; a large frame through one command with the engine's own limits); the
// result, the error code, the last progress report and the output bytes must be the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_budget.h"
#include "fuzz_scratch.h"
#include "base/worker_pool.h"
#include "jpeg/jpeg_file.h"
#include "transform/encoder_bands.h"
#include "transform/scan_pieces.h"
#include "transform/transform.h"

namespace {

std::vector<char> bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The -1 defaults survive when no progress report arrives, so a run that reports nothing still
// differs from one whose last report was 0/0.
struct Result {
  bool ok = false;
  JpegError error = 0;
  int lastStage = -1, lastPercent = -1;
  std::vector<char> output;
};

// Each report overwrites the one before, so only the final stage and percent are compared, not how
// many reports came or in what order.
bool noteProgress(uintptr_t user, int stage, int percent) {
  Result* r = reinterpret_cast<Result*>(user);
  r->lastStage = stage;
  r->lastPercent = percent;
  return true;
}

Result transformWith(int threads, const TransformFlags& t, const std::string& input, const std::string& output) {
  setWorkerThreadLimit(threads);
  Result r;
  std::remove(output.c_str());
  JpegFile* file = createJpegFile();
  file->ProgressCallback = noteProgress;
  file->progressUser = reinterpret_cast<uintptr_t>(&r);
  r.ok = transformJpegFile(file, input.c_str(), output.c_str(), t);
  r.error = file->error;
  destroyJpegFile(file);
  if (r.ok) r.output = bytesOf(output);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const EncoderBandLimits bandDefaults = encoderBandLimits();
  static const ScanPieceLimits pieceDefaults = scanPieceLimits();
  static const bool ready = [] {
    assumeProcessorCount(4);
    return true;
  }();
  (void)ready;
  // Small frames go through every command with the parallel paths opened to the smallest
  // images; a frame too large for that budget through one command with the engine's own limits.
  const int available = TransformCommandAllCount;
  int commands = fuzzCommandCount(data, size, available, 2);
  encoderBandLimits() = bandDefaults;
  scanPieceLimits() = pieceDefaults;
  if (commands > 0) {
    encoderBandLimits().minRowsPerBand = 1;
    encoderBandLimits().minBlocks = 0;
    scanPieceLimits().minBytesPerPiece = 1024;
    scanPieceLimits().stepWindow = 400;
  } else {
    commands = 1;
  }
  static const std::string input = fuzzScratchFile("in.jpg"), output = fuzzScratchFile("out.jpg");
  FILE* f = std::fopen(input.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const int first = fuzzFirstCommand(data, size, available);
  for (int k = 0; k < commands; ++k) {
    const TransformCommand& c = TransformCommands[(first + k) % available];
    Result serial = transformWith(1, c.flags, input, output);
    Result parallel = transformWith(4, c.flags, input, output);
    if (serial.ok != parallel.ok || serial.error != parallel.error || serial.lastStage != parallel.lastStage ||
        serial.lastPercent != parallel.lastPercent || serial.output != parallel.output) {
      std::fprintf(stderr, "%s: serial ok %d error %d progress %d/%d, parallel ok %d error %d progress %d/%d, %s\n",
                   c.name, serial.ok, serial.error, serial.lastStage, serial.lastPercent, parallel.ok, parallel.error,
                   parallel.lastStage, parallel.lastPercent,
                   serial.output == parallel.output ? "same bytes" : "different bytes");
      std::abort();
    }
  }
  return 0;
}
