// The fast pass over entropy-coded data against the byte-wise walk it replaced, kept here as the
// reference: the search itself on dense random blocks, then whole segment walks over the corpus,
// its truncations and bit flips, scans that end at the stream's buffer edges, and random mutations.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <random>

#include "jpeg/entropy_search.h"
#include "jpeg/jpeg_stream.h"
#include "jpeg_fixture.h"

namespace {

// The byte-wise search: index of the first 0xFF followed by an ending code, as the search reports it.
size_t byteWiseEnd(const Bytes& b, size_t from, size_t size) {
  for (size_t i = from; i < size; ++i) {
    if (b[i] != 0xFF) continue;
    if (i + 1 >= size) return i;
    uint8_t code = b[i + 1];
    if (code != 0x00 && !(code >= 0xD0 && code <= 0xD7)) return i;
    ++i;  // the code is passed over with its 0xFF
  }
  return size;
}

// The first marker of any kind (restart markers too) found byte by byte.
size_t byteWiseMarker(const Bytes& b, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (b[i] != 0xFF) continue;
    if (i + 1 >= size || b[i + 1] != 0x00) return i;
    ++i;  // a stuffed 0x00
  }
  return size;
}

// What the walk leaves behind when the reader parses nothing (all four flags off).
struct WalkResult {
  bool result = true;
  int32_t error = 0;
  int32_t offsets[256] = {}, lengths[256] = {};
  int32_t dhtOffsets[8] = {}, dhtLengths[8] = {}, dhtCount = 0;
};

// The segment walk, byte by byte over the whole file in memory: the reference.
WalkResult referenceWalk(const Bytes& b) {
  WalkResult w;
  size_t size = b.size(), pos = 2;  // after SOI
  auto clamp = [size](int64_t p) { return p < 0 ? size_t(0) : p > int64_t(size) ? size : size_t(p); };
  for (;;) {
    if (pos >= size) return w;
    size_t markerPosition = pos;
    if (b[pos++] != 0xFF) {
      w.result = false;
      w.error = JpegErrorMarker;
      return w;
    }
    if (pos >= size) return w;
    int m = b[pos++];
    w.offsets[m] = int32_t(markerPosition);
    if (pos + 2 > size) {  // length cut off: recorded as 0
      w.lengths[m] = 0;
      return w;
    }
    int L = (b[pos] << 8) | b[pos + 1];
    pos += 2;
    w.lengths[m] = L;
    if (m == 0xD9) return w;
    if (L < 2) {
      w.result = false;
      w.error = JpegErrorMarker;
      return w;
    }
    size_t start = pos;
    if (m == 0xC4 && w.dhtCount < 8) {
      w.dhtOffsets[w.dhtCount] = int32_t(markerPosition);
      w.dhtLengths[w.dhtCount++] = L;
    } else if (m == 0xDA) {
      size_t at = start;
      int ns = at < size ? b[at++] : 0;
      at = clamp(int64_t(at) + 2 * ns);
      size_t end = byteWiseEnd(b, at, size);
      if (end + 1 >= size) return w;  // the scan runs to the end of the file
      L = int(end + 2 - start);
    } else if (m == 0xE0) {
      static const uint8_t jfif[5] = {'J', 'F', 'I', 'F', 0};
      // A JFIF APP0 must hold its fields; any other APP0 is passed over.
      bool isJfif = L - 2 >= 5 && start + 5 <= size && std::memcmp(&b[start], jfif, 5) == 0;
      if (isJfif && L - 2 < 14) {
        w.result = false;
        w.error = JpegErrorNoJfif;
        return w;
      }
    }
    pos = clamp(int64_t(start) + L - 2);
  }
}

// The reader on the same bytes (a file that does not begin with SOI is not walked by either).
WalkResult readerWalk(const Bytes& b, bool parse) {
  ScopedJpegFile f;
  WalkResult w;
  w.result = readBytes(f, b, parse, parse, false, false);
  w.error = f->error;
  std::memcpy(w.offsets, f->markerIndex.offsets, sizeof w.offsets);
  std::memcpy(w.lengths, f->markerIndex.lengths, sizeof w.lengths);
  std::memcpy(w.dhtOffsets, f->dhtIndex.offsets, sizeof w.dhtOffsets);
  std::memcpy(w.dhtLengths, f->dhtIndex.lengths, sizeof w.dhtLengths);
  w.dhtCount = f->dhtCount;
  return w;
}

// Compares the reader with the reference; with `parse`, EXIF and XMP are read as well, which may
// set an error code of their own but must not move the walk.
void expectSameWalk(const Bytes& b, const std::string& what, bool parse = false) {
  if (b.size() < 2 || b[0] != 0xFF || b[1] != 0xD8) return;
  WalkResult want = referenceWalk(b), got = readerWalk(b, parse);
  ASSERT_EQ(want.result, got.result) << what;
  if (!parse || want.error != 0) {
    ASSERT_EQ(want.error, got.error) << what;
  }
  for (int m = 0; m < 256; ++m) {
    ASSERT_EQ(want.offsets[m], got.offsets[m]) << what << ": offset of marker " << m;
    ASSERT_EQ(want.lengths[m], got.lengths[m]) << what << ": length of marker " << m;
  }
  ASSERT_EQ(want.dhtCount, got.dhtCount) << what;
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(want.dhtOffsets[i], got.dhtOffsets[i]) << what;
    ASSERT_EQ(want.dhtLengths[i], got.dhtLengths[i]) << what;
  }
}

TEST(EntropySearch, SameAsTheByteWiseSearchesOnDenseBlocks) {
  std::mt19937 random(22);
  const uint8_t interesting[] = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xD0, 0xD7, 0xD8, 0xD9, 0xC0, 0x01, 0xCF};
  for (int round = 0; round < 3000; ++round) {
    size_t size = random() % 300;
    Bytes block(size + 16);
    int density = 1 + int(random() % 8);  // from every byte special to one in eight
    for (uint8_t& x : block) x = random() % density == 0 ? interesting[random() % sizeof interesting] : uint8_t(random());
    size_t offset = random() % 16;  // every alignment of the block
    Bytes shifted(block.begin() + offset, block.begin() + offset + size);
    size_t want = byteWiseEnd(shifted, 0, size);
    // The reference passes over a pair that continues the data; a pair at the end is undecided.
    ASSERT_EQ(want, findEntropyCodedEnd(block.data() + offset, size)) << "round " << round;
    ASSERT_EQ(want, findEntropyCodedEndPortable(block.data() + offset, size)) << "round " << round;
    const size_t marker = byteWiseMarker(shifted, size);
    ASSERT_EQ(marker, findMarkerInEntropyCodedData(block.data() + offset, size)) << "round " << round;
    ASSERT_EQ(marker, findMarkerInEntropyCodedDataPortable(block.data() + offset, size)) << "round " << round;
  }
}

TEST(EntropySearch, EmptyAndEdgeBlocks) {
  const uint8_t none[1] = {0};
  EXPECT_EQ(0u, findEntropyCodedEnd(none, 0));
  struct Case {
    Bytes bytes;
    size_t end;
  } cases[] = {{{0xFF}, 0}, {{0xFF, 0x00}, 2}, {{0xFF, 0xD9}, 0}, {{0x12, 0xFF, 0xD7, 0xFF}, 3},
               {{0xFF, 0xFF, 0x00}, 0}, {{0xFF, 0x00, 0xFF, 0xE1}, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.end, findEntropyCodedEnd(c.bytes.data(), c.bytes.size()));
    EXPECT_EQ(c.end, findEntropyCodedEndPortable(c.bytes.data(), c.bytes.size()));
  }
  // 0xFF 0x00 stuffing in every word of a long block, the ending marker in the last one.
  Bytes longBlock;
  for (int i = 0; i < 4096; ++i) longBlock.insert(longBlock.end(), {0x55, 0xFF, 0x00, 0xFF, 0xD3, 0x01, 0x02, 0x03});
  longBlock.insert(longBlock.end(), {0xFF, 0xC4});
  EXPECT_EQ(longBlock.size() - 2, findEntropyCodedEnd(longBlock.data(), longBlock.size()));
  EXPECT_EQ(longBlock.size() - 2, findEntropyCodedEndPortable(longBlock.data(), longBlock.size()));
}

TEST(ScanWalk, CorpusTruncationsAndBitFlipsWalkAsTheByteWiseReference) {
  QM_REQUIRE_CORPUS();
  std::mt19937 random(1);
  for (const std::string& path : corpusJpegFiles()) {
    Bytes original = readFileBytes(path);
    expectSameWalk(original, path);
    expectSameWalk(original, path + " (EXIF and XMP read)", true);
    // Cuts: near the start (segment headers) and spread over the rest (scan data).
    size_t cuts = original.size() > 100000 ? 6 : 20;
    for (size_t k = 1; k <= cuts; ++k) {
      size_t at = k <= cuts / 2 ? random() % std::min<size_t>(original.size(), 2048) : random() % original.size();
      expectSameWalk(Bytes(original.begin(), original.begin() + at), path + " cut at " + std::to_string(at));
    }
    size_t flips = original.size() > 100000 ? 6 : 20;
    for (size_t k = 0; k < flips; ++k) {
      Bytes flipped = original;
      size_t at = 2 + random() % (flipped.size() - 2);
      flipped[at] ^= uint8_t(1u << (random() % 8));
      expectSameWalk(flipped, path + " bit flip at " + std::to_string(at));
    }
  }
}

// A scan of `size` bytes of noise with stuffing, then the given bytes placed at `at`, then EOI.
Bytes longScan(size_t size, size_t at, const Bytes& placed) {
  JpegBuilder b;
  b.soi().scan({});
  std::mt19937 random{unsigned(at)};
  Bytes data(size);
  for (size_t i = 0; i < size; ++i) data[i] = uint8_t(random() % 0xFF);  // never 0xFF
  for (size_t i = 0; i + 1 < size; i += 97) data[i] = 0xFF, data[i + 1] = 0x00;
  size_t offset = at - b.bytes.size();
  std::copy(placed.begin(), placed.end(), data.begin() + offset);
  b.raw(data).segment(0xFE, {'e', 'n', 'd'}).eoi();
  return b.bytes;
}

TEST(ScanWalk, MarkersOnTheEdgesOfTheStreamBuffer) {
  const size_t edge = StreamBufferSize;
  for (size_t at : {edge - 2, edge - 1, edge, edge + 1, 2 * edge - 1}) {
    for (const Bytes& placed : {Bytes{0xFF, 0x00}, Bytes{0xFF, 0xD5}, Bytes{0xFF, 0xD9}, Bytes{0xFF, 0xE1, 0x00, 0x04},
                                Bytes{0xFF, 0xFF, 0xD9}, Bytes{0x12, 0x34}}) {
      Bytes file = longScan(3 * edge, at, placed);
      expectSameWalk(file, "marker " + std::to_string(placed[1]) + " at " + std::to_string(at));
      // The same file cut just behind the placed bytes: the scan runs into the end of the file.
      expectSameWalk(Bytes(file.begin(), file.begin() + at + 1), "cut at " + std::to_string(at + 1));
    }
  }
}

TEST(ScanWalk, RandomMutationsWalkAsTheByteWiseReference) {
  QM_REQUIRE_CORPUS();
  std::vector<Bytes> seeds;
  for (const std::string& path : corpusJpegFiles()) {
    Bytes b = readFileBytes(path);
    if (b.size() <= 100000) seeds.push_back(b);
  }
  ASSERT_FALSE(seeds.empty());
  JpegBuilder jfxx;  // a JFIF file with its extension segment, for mutations around both APP0s
  jfxx.soi().jfif(1, 2, 1, 72, 72).segment(0xE0, {'J', 'F', 'X', 'X', 0, 0x10, 1, 2, 3}).scan({0xFF, 0x00, 0x12});
  seeds.push_back(jfxx.eoi().bytes);
  expectSameWalk(seeds.back(), "JFIF with its extension segment");
  std::mt19937 random(7);
  const uint8_t codes[] = {0xFF, 0x00, 0xD0, 0xD7, 0xD9, 0xDA, 0xC4, 0xE0, 0xE1, 0xFE};
  for (int round = 0; round < 600; ++round) {
    Bytes b = seeds[random() % seeds.size()];
    int edits = 1 + int(random() % 6);
    for (int e = 0; e < edits && b.size() > 4; ++e) {
      size_t at = 2 + random() % (b.size() - 2);
      switch (random() % 5) {
        case 0: b[at] = codes[random() % sizeof codes]; break;                    // a marker byte
        case 1: b.insert(b.begin() + at, {0xFF, codes[random() % sizeof codes]}); break;
        case 2: b.erase(b.begin() + at, b.begin() + std::min(b.size(), at + 1 + random() % 64)); break;
        case 3: b[at] = uint8_t(random()); break;
        default: b.resize(at); break;                                             // truncation
      }
    }
    expectSameWalk(b, "mutation round " + std::to_string(round), round % 2 == 1);
  }
}

}  // namespace
