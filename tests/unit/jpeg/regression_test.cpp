// Hostile inputs replayed through the fuzz harnesses in the normal test run: inputs built here
// (each a structure that could loop, over-allocate or read out of bounds) and every file under
// data/ (inputs the fuzzers found). Each must end without a crash (ASan/UBSan builds check reads).
#include <gtest/gtest.h>

#include <filesystem>

#include "../../fuzz/fuzz_jpeg_harness.h"
#include "jpeg_fixture.h"

namespace {

Bytes exifFile(const Bytes& tiff) {
  JpegBuilder b;
  b.soi().exif(tiff).eoi();
  return b.bytes;
}

std::vector<std::pair<std::string, Bytes>> builtInputs() {
  std::vector<std::pair<std::string, Bytes>> inputs;
  inputs.push_back({"empty", {}});
  inputs.push_back({"soi only", {0xFF, 0xD8}});
  inputs.push_back({"marker then end", {0xFF, 0xD8, 0xFF}});
  inputs.push_back({"zero length", {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x00, 0xFF, 0xD9}});
  inputs.push_back({"length one", {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x01}});
  inputs.push_back({"fill bytes", {0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}});
  inputs.push_back({"huge comment length", {0xFF, 0xD8, 0xFF, 0xFE, 0xFF, 0xFF, 'a'}});
  inputs.push_back({"sof0 with 255 components", {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x08, 8, 0, 1, 0, 1, 255}});
  inputs.push_back({"sos at end", {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08, 0xFF}});
  inputs.push_back({"scan of fill bytes", {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0, 0xFF, 0xFF, 0xFF, 0xFF}});
  inputs.push_back({"exif app1 of length 2", {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x02, 'E', 'x', 'i', 'f'}});
  inputs.push_back({"exif app1 of length 7", {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x07, 'E', 'x', 'i', 'f', 0}});
  // IFD0 at its own offset with an EXIF pointer to itself and a GPS pointer to IFD0.
  inputs.push_back({"self pointer", exifFile({'I', 'I', 42, 0, 8, 0, 0, 0, 2, 0,
                                              0x69, 0x87, 4, 0, 1, 0, 0, 0, 8, 0, 0, 0,
                                              0x25, 0x88, 4, 0, 1, 0, 0, 0, 8, 0, 0, 0})});
  // Count x size overflowing 32 bits; an offset that wraps; a 4 GiB maker note.
  inputs.push_back({"overflowing counts", exifFile({'M', 'M', 0, 42, 0, 0, 0, 8, 0, 3,
                                                    0x82, 0x9A, 0, 5, 0x20, 0, 0, 1, 0, 0, 0, 8,
                                                    0x01, 0x10, 0, 2, 0, 0, 0, 20, 0xFF, 0xFF, 0xFF, 0xF0,
                                                    0x92, 0x7C, 0, 7, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 8})});
  // An IFD0 that claims 65535 entries in a tiny block.
  inputs.push_back({"entry count too large", exifFile({'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF, 1, 2, 3})});
  // Entry 0x8769 with an offset beyond the block, type DOUBLE entries, unknown types.
  inputs.push_back({"odd types", exifFile({'I', 'I', 42, 0, 8, 0, 0, 0, 3, 0,
                                           0x69, 0x87, 4, 0, 1, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF,
                                           0x9A, 0x82, 12, 0, 1, 0, 0, 0, 8, 0, 0, 0,
                                           0x0F, 0x01, 0xFF, 0xFF, 1, 0, 0, 0, 'a', 0, 0, 0})});
  // A DHT of 256 codes and DQT tables with numbers 4-15 and a cut 16-bit table.
  Bytes dht = {0xFF, 0xD8, 0xFF, 0xC4, 0x01, 0x13, 0x10};
  for (int i = 0; i < 15; ++i) dht.push_back(0);
  dht.push_back(0xFF);
  dht.resize(dht.size() + 256, 7);
  inputs.push_back({"dht with 256 codes", dht});
  Bytes dqt = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x44, 0x0F};
  dqt.resize(dqt.size() + 64, 0x05);
  dqt.insert(dqt.end(), {0xFF, 0xDB, 0x00, 0x20, 0x10, 1, 2, 3});
  inputs.push_back({"dqt table numbers", dqt});
  return inputs;
}

std::vector<std::pair<std::string, Bytes>> allInputs() {
  std::vector<std::pair<std::string, Bytes>> inputs = builtInputs();
  std::filesystem::path data = std::filesystem::path(__FILE__).parent_path() / "data";
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(data, ec))
    if (e.is_regular_file()) inputs.push_back({e.path().filename().string(), readFileBytes(e.path().string())});
  return inputs;
}

TEST(HostileInputs, LoadSurvives) {
  std::string folder = testScratchDir();
  for (const auto& input : allInputs()) {
    SCOPED_TRACE(input.first);
    exerciseJpegLoad(input.second.data(), input.second.size(), folder);  // aborts on a broken invariant
  }
}

TEST(HostileInputs, ExifBlockOperationsSurvive) {
  std::string folder = testScratchDir();
  for (const auto& input : allInputs()) {
    SCOPED_TRACE(input.first);
    exerciseExifBlock(input.second.data(), input.second.size(), folder);
  }
}

}  // namespace
