// Huffman table construction: window sizes for the T.81 annex K tables, every code decoding to its
// symbol through the windows one length at a time, and rebuilds that replace the lookup.
#include <gtest/gtest.h>

#include <cstring>

#include "jpeg_fixture.h"

namespace {

const uint8_t DcLuminanceCounts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const uint8_t AcLuminanceCounts[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D};

struct Table {
  uint8_t counts[16];
  uint8_t symbols[256];
};

Table makeTable(const uint8_t counts[16]) {
  Table t{};
  std::memcpy(t.counts, counts, 16);
  for (int i = 0; i < 256; ++i) t.symbols[i] = uint8_t(255 - i);  // distinct symbols
  return t;
}

// Number of lookup entries used: the end of the longest length's window.
int usedEntries(const HuffmanTable& h) {
  for (int L = 16; L >= 1; --L)
    if (h.windows[L - 1].mask != 0) return h.windows[L - 1].offset + h.windows[L - 1].mask + 1;
  return 0;
}

// Walks the windows bit length by bit length as the scan decoder does.
int decode(const HuffmanTable& h, uint32_t bits, int length) {
  for (int L = 1; L <= 16; ++L) {
    if (h.windows[L - 1].mask == 0) return -2;  // beyond the longest code
    uint32_t w = L <= length ? bits >> (length - L) : bits << (L - length);
    int entry = h.lookup[h.windows[L - 1].offset + int(w & uint32_t(h.windows[L - 1].mask))];
    if (entry >= 0) return L == length ? entry : -3;  // a code found too early
  }
  return -2;
}

TEST(BuildHuffmanTable, StandardTablesWindowSizesAndDecoding) {
  struct Case {
    const uint8_t* counts;
    int entries;
  } cases[] = {{DcLuminanceCounts, 24}, {AcLuminanceCounts, 324}};
  for (const Case& c : cases) {
    ScopedJpegFile f;
    Table t = makeTable(c.counts);
    ASSERT_TRUE(buildHuffmanTable(f, 4, t.counts, t.symbols));
    const HuffmanTable& h = f->huffman[4];
    ASSERT_NE(nullptr, h.lookup);
    EXPECT_EQ(c.entries, usedEntries(h));
    int n = 0;
    for (int L = 0; L < 16; ++L) n += c.counts[L];
    for (int k = 0; k < n; ++k) {
      uint8_t symbol = t.symbols[k];
      const HuffmanCode& code = h.codes[symbol];
      ASSERT_GT(code.length, 0);
      EXPECT_EQ(symbol, decode(h, code.code, code.length)) << "symbol " << int(symbol);
    }
    EXPECT_EQ(0, h.codes[0].length);  // symbol 0 is not among the first n (255 - i)
  }
}

TEST(BuildHuffmanTable, CanonicalCodes) {
  // DC luminance: 00 for the first symbol, then 010..110, 1110, 11110, ...
  ScopedJpegFile f;
  Table t = makeTable(DcLuminanceCounts);
  ASSERT_TRUE(buildHuffmanTable(f, 0, t.counts, t.symbols));
  const HuffmanTable& h = f->huffman[0];
  EXPECT_EQ(0u, h.codes[255].code);
  EXPECT_EQ(2u, h.codes[255].length);
  EXPECT_EQ(2u, h.codes[254].code);
  EXPECT_EQ(3u, h.codes[254].length);
  EXPECT_EQ(6u, h.codes[250].code);
  EXPECT_EQ(14u, h.codes[249].code);
  EXPECT_EQ(4u, h.codes[249].length);
  EXPECT_EQ(0x1FEu, h.codes[244].code);
  EXPECT_EQ(9u, h.codes[244].length);
  EXPECT_EQ(-1, decode(h, 0x1FF, 9) < 0 ? -1 : 0);  // the all-ones code is not a code
}

TEST(BuildHuffmanTable, OneCodeOfLengthOne) {
  ScopedJpegFile f;
  uint8_t counts[16] = {1};
  uint8_t symbols[256] = {0x42};
  ASSERT_TRUE(buildHuffmanTable(f, 2, counts, symbols));
  const HuffmanTable& h = f->huffman[2];
  EXPECT_EQ(0, h.windows[0].offset);
  EXPECT_EQ(1, h.windows[0].mask);
  EXPECT_EQ(0x42, h.lookup[0]);
  EXPECT_EQ(-1, h.lookup[1]);
  EXPECT_EQ(0, h.windows[1].mask);  // no window beyond the longest code
  EXPECT_EQ(1u, h.codes[0x42].length);
}

TEST(BuildHuffmanTable, RebuildFromOwnArraysAndEmptyTable) {
  ScopedJpegFile f;
  HuffmanTable& h = f->huffman[1];
  std::memcpy(h.counts, AcLuminanceCounts, 16);
  for (int i = 0; i < 162; ++i) h.symbols[i] = uint8_t(i);
  ASSERT_TRUE(buildHuffmanTable(f, 1, h.counts, h.symbols));
  ASSERT_TRUE(buildHuffmanTable(f, 1, h.counts, h.symbols));  // the first lookup is released (ASan)
  EXPECT_EQ(324, usedEntries(h));
  EXPECT_EQ(0x00, decode(h, 0, 2));
  EXPECT_EQ(0x02, decode(h, 0x4, 3));

  uint8_t none[16] = {0};
  ASSERT_TRUE(buildHuffmanTable(f, 1, none, h.symbols));
  EXPECT_EQ(0, usedEntries(h));
  EXPECT_EQ(0, h.codes[1].length);
  EXPECT_FALSE(buildHuffmanTable(f, 8, none, h.symbols));
}

TEST(BuildHuffmanTable, OverfullCountsStopAtTheLookupEnd) {
  // 16 codes of every length cannot form a prefix code; the construction must stay in bounds.
  ScopedJpegFile f;
  uint8_t counts[16];
  for (uint8_t& c : counts) c = 16;
  uint8_t symbols[256];
  for (int i = 0; i < 256; ++i) symbols[i] = uint8_t(i);
  EXPECT_TRUE(buildHuffmanTable(f, 3, counts, symbols));
  // 244 codes whose lengths fill the lookup while codes of the last lengths are still placed.
  const uint8_t symbolEnd[16] = {1, 4, 1, 0, 2, 16, 64, 16, 4, 2, 0, 4, 32, 64, 32, 2};
  EXPECT_TRUE(buildHuffmanTable(f, 4, symbolEnd, symbols));
}

}  // namespace
