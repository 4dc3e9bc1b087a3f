// The compact coefficient store: blocks come back exactly as they went in, the whole-image path gives
// the bytes of the row-by-row path for every sampling and restart interval (generated files and the
// corpus), a photograph transforms within a quarter of its dense planes, and a second file reuses the
// first one's memory.
#include <gtest/gtest.h>

#include <cstring>

#include "transform/coefficient_store.h"
#include "transform_fixture.h"

namespace {

struct StoreHolder {
  CoefficientStore* store = createCoefficientStore();
  ~StoreHolder() { destroyCoefficientStore(store); }
};

bool transformWith(CoefficientStore* store, const char* command, const std::string& source,
                   const std::string& destination, JpegError* error = nullptr, bool trim = false) {
  JpegFile* file = createJpegFile();
  const TransformOptions options{findTransformCommand(command)->flags, trim};
  bool ok = transformJpegFile(file, source.c_str(), destination.c_str(), options, nullptr, store);
  if (error) *error = file->error;
  destroyJpegFile(file);
  return ok;
}

TEST(CoefficientStore, BlocksComeBackAsTheyWentIn) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> values;  // zig-zag position, value
  } cases[] = {
      {"all zero", {}},
      {"DC only", {{0, -500}}},
      {"one-byte bounds", {{1, 127}, {2, -127}, {9, 1}}},
      {"two-byte values", {{0, 128}, {5, -128}, {7, 32767}, {8, -32768}}},
      {"last position only", {{63, -1}}},
      {"a mask byte ends where a value starts", {{7, 3}, {8, -3}, {55, 200}, {56, 2}}},
      {"every position", {}},
      {"one-byte values at every position", {}},
      {"a wide DC, one-byte values in every mask byte", {{0, -1000}, {3, -127}, {9, 127}, {20, 1}, {31, -2},
                                                         {32, 5}, {47, -6}, {50, 7}, {63, -1}}},
      {"one wide value among one-byte ones", {{1, 1}, {2, -1}, {40, -128}, {41, 3}}},
  };
  const int n = int(sizeof cases / sizeof cases[0]);
  std::vector<std::vector<int16_t>> blocks;
  for (int c = 0; c < n; ++c) {
    std::vector<int16_t> block(64, 0);
    for (auto& v : cases[c].values) block[v.first] = int16_t(v.second);
    if (std::strcmp(cases[c].name, "every position") == 0)
      for (int k = 0; k < 64; ++k) block[k] = int16_t(k % 2 ? -k * 600 : k + 1);
    if (std::strcmp(cases[c].name, "one-byte values at every position") == 0)
      for (int k = 0; k < 64; ++k) block[k] = int16_t(k % 2 ? -k - 60 : k + 1);
    blocks.push_back(block);
  }
  // Packed eight places at a time (where the processor can) and one by one: the same bytes.
  for (int c = 0; c < n; ++c) {
    for (bool wideDc : {false, true}) {
      uint8_t a[CompactBlockLimit + 8], b[CompactBlockLimit + 8];
      std::memset(a, 0, sizeof a);
      std::memset(b, 0, sizeof b);
      uint64_t mask = nonzeroPositions(blocks[c].data());
      forceScalarStorePacking(true);
      size_t one = packStoredBlock(a, blocks[c].data(), mask, wideDc);
      forceScalarStorePacking(false);
      size_t eight = packStoredBlock(b, blocks[c].data(), mask, wideDc);
      EXPECT_EQ(one, eight) << cases[c].name;
      EXPECT_EQ(0, std::memcmp(a, b, one)) << cases[c].name;
    }
  }
  StoreHolder h;
  ASSERT_TRUE(h.store);
  // One grey component, one block per MCU: the blocks in a row, many times over so that they span
  // several index groups.
  ScanComponent grey[ScanComponentSlots] = {{0, 4, 1, 1}};
  const int columns = n * 100;
  ASSERT_TRUE(beginStoredScan(h.store, 1, grey, columns, 1, TransformFlags{false, false, false, false}, 1000));
  for (int i = 0; i < columns; ++i) ASSERT_TRUE(appendStoredBlock(h.store, blocks[i % n].data(), nonzeroPositions(blocks[i % n].data())));
  for (int i = 0; i < columns; ++i) {
    int16_t back[64];
    expandStoredBlock(storedBlock(h.store, 0, 0, i), back);
    ASSERT_TRUE(std::equal(back, back + 64, blocks[i % n].begin())) << cases[i % n].name << " at " << i;
  }
  // A full grid takes no more: appending past it fails instead of writing outside the index.
  EXPECT_FALSE(appendStoredBlock(h.store, blocks[0].data(), nonzeroPositions(blocks[0].data())));
}

struct PathCase {
  const char* name;
  std::vector<FixtureComponent> components;
  int width, height, restartInterval;
};

// Mirror-x (its partial column grown or trimmed) and negative run row by row, mirror-y and rotate-180
// copy the whole scan's symbols; through the store they must give the very same bytes, also where a DC
// table lacks a code and the copy gives way to the store.
TEST(CoefficientStore, WholeImagePathGivesTheBytesOfTheRowByRowPath) {
  std::vector<std::string> sources;
  const PathCase cases[] = {
      {"grey", greySampling(), 61, 45, 0},           {"4:4:4 restart 1", sampling(1, 1), 40, 33, 1},
      {"4:2:2 restart 3", sampling(2, 1), 99, 47, 3}, {"4:2:0", sampling(2, 2), 130, 70, 0},
      {"4:2:0 restart 5", sampling(2, 2), 33, 97, 5}, {"4:4:0 restart 2", sampling(1, 2), 57, 64, 2},
  };
  for (const PathCase& c : cases) {
    FixtureImage image = makeFixture(c.width, c.height, c.components, 7);
    image.restartInterval = c.restartInterval;
    std::string path = scratchPath(std::string("source-") + std::to_string(sources.size()) + ".jpg");
    ASSERT_TRUE(writeFileBytes(path, encodeFixture(image)));
    sources.push_back(path);
  }
  // 4:4:4 codes its DCs in the order of the fixture's walk (steps up to 30: categories 0..5); mirrored,
  // a row's end meets the next row's far end and needs more.
  FixtureImage narrowDc = makeFixture(75, 40, sampling(1, 1), 5);
  narrowDc.dcTables[0] = {{0, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5}};
  sources.push_back(scratchPath("narrow-dc.jpg"));
  ASSERT_TRUE(writeFileBytes(sources.back(), encodeFixture(narrowDc)));
  for (const std::string& path : corpusJpegFiles()) sources.push_back(path);  // none when absent
  TransformThreadsScope serial(1);  // the copy of mirror-y and rotate-180 runs on one thread
  StoreHolder rows, whole;
  whole.store->everyTransform = true;
  int compared = 0;
  for (const std::string& source : sources) {
    for (auto run : {std::make_pair("mirror-x", false), std::make_pair("negative", false),
                     std::make_pair("mirror-x", true), std::make_pair("mirror-y", false),
                     std::make_pair("rotate-180", false)}) {
      const char* command = run.first;
      std::string a = scratchPath("rows.jpg"), b = scratchPath("whole.jpg");
      JpegError errorA = 0, errorB = 0;
      bool okA = transformWith(rows.store, command, source, a, &errorA, run.second);
      bool okB = transformWith(whole.store, command, source, b, &errorB, run.second);
      EXPECT_EQ(okA, okB) << source << " " << command;
      EXPECT_EQ(errorA, errorB) << source << " " << command;
      if (okA && okB) {
        EXPECT_TRUE(readFileBytes(a) == readFileBytes(b)) << source << " " << command;
        ++compared;
      }
    }
  }
  EXPECT_GE(compared, 12);
}

// Rotations and mirror-y of a photograph whose dense planes would need four times the store's limit:
// the coefficients are right, and a second file takes no new memory.
TEST(CoefficientStore, PhotographWithinAQuarterOfItsDensePlanesAndMemoryReused) {
  FixtureImage image = makeFixture(1280, 960, sampling(2, 2), 11);
  image.restartInterval = 7;
  std::string source = scratchPath("large.jpg");
  ASSERT_TRUE(writeFileBytes(source, encodeFixture(image)));
  int64_t denseBytes = 0;
  for (size_t c = 0; c < image.components.size(); ++c)
    denseBytes += int64_t(image.blockColumns(c)) * image.blockRows(c) * 128;
  StoreHolder h;
  h.store->byteLimit = denseBytes / 4;
  for (const char* command : {"mirror-y", "rotate-right", "rotate-180", "rotate-left"}) {
    SCOPED_TRACE(command);
    std::string out = scratchPath("out.jpg");
    JpegError error = 0;
    ASSERT_TRUE(transformWith(h.store, command, source, out, &error)) << "error " << error;
    EXPECT_TRUE(readCoefficients(out).planes == expectedPlanes(image, findTransformCommand(command)->flags));
  }
  // The same photograph again: the same chunks and index, nothing allocated afresh.
  int32_t chunks = h.store->chunkCount;
  uint8_t* first = h.store->chunks[0].bytes;
  uint16_t* offsets = h.store->blockOffset;
  ASSERT_TRUE(transformWith(h.store, "rotate-right", source, scratchPath("again.jpg")));
  EXPECT_EQ(chunks, h.store->chunkCount);
  EXPECT_EQ(first, h.store->chunks[0].bytes);
  EXPECT_EQ(offsets, h.store->blockOffset);
  // The limit holds: a tenth of what the blocks need refuses the file with error 14.
  StoreHolder tight;
  tight.store->byteLimit = denseBytes / 40;
  JpegError error = 0;
  EXPECT_FALSE(transformWith(tight.store, "rotate-right", source, scratchPath("tight.jpg"), &error));
  EXPECT_EQ(JpegErrorValue, error);
}

}  // namespace
