// The join of the encoder's bands against a plain bit writer that codes the whole scan at once:
// bands that end on a stuffed 0xFF (0xFF 0x00), that are all 0xFF, that are empty or carry 1..7
// bits, with and without restart markers, joined behind every carry.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "transform/encoder_bands.h"

namespace {

// Entropy-coded bytes as T.81 writes them: whole bytes stuffed (0xFF 0x00), a marker after
// padding with 1 bits, the bits of an unfinished byte kept.
struct BitWriter {
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
  int count = 0;
  void put(int bit) {
    bits = bits << 1 | uint32_t(bit);
    if (++count < 8) return;
    bytes.push_back(uint8_t(bits));
    if (uint8_t(bits) == 0xFF) bytes.push_back(0x00);
    bits = 0;
    count = 0;
  }
  void pad() {
    while (count > 0) put(1);
  }
  void marker(int n) {
    pad();
    bytes.insert(bytes.end(), {0xFF, uint8_t(0xD0 + n)});
  }
};

// One band: bits, then (optionally) a restart marker and more bits.
struct BandBits {
  std::vector<int> head;
  bool marker = false;
  std::vector<int> rest;
};

BandBits plain(const std::vector<int>& bits) { return BandBits{bits, false, {}}; }

// The band as the encoder leaves it: coded on its own from a byte boundary.
BandOutput codedAlone(const BandBits& band) {
  BitWriter w;
  for (int bit : band.head) w.put(bit);
  BandOutput out;
  if (band.marker) {
    out.hasMarker = true;
    out.headEnd = w.bytes.size();
    out.headBits = w.bits;
    out.headCount = w.count;
    w.pad();
    out.markerAt = w.bytes.size();
    w.marker(3);
    for (int bit : band.rest) w.put(bit);
  }
  out.bytes = w.bytes;
  out.tailBits = w.bits;
  out.tailCount = w.count;
  return out;
}

// What writeJoinedBands writes for the bands.
std::vector<uint8_t> joined(std::vector<BandOutput> bands) {
  FILE* stream = std::tmpfile();
  EXPECT_NE(stream, nullptr);
  if (!stream) return {};
  EXPECT_EQ(writeJoinedBands(bands, stream), 1);
  std::vector<uint8_t> bytes(static_cast<size_t>(std::ftell(stream)));
  std::rewind(stream);
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), stream), bytes.size());
  std::fclose(stream);
  return bytes;
}

// The whole scan written by one writer: the bytes the join must give.
std::vector<uint8_t> serial(const std::vector<BandBits>& bands) {
  BitWriter w;
  for (const BandBits& band : bands) {
    for (int bit : band.head) w.put(bit);
    if (band.marker) w.marker(3);
    for (int bit : band.rest) w.put(bit);
  }
  w.pad();
  return w.bytes;
}

std::vector<int> bitsOf(std::initializer_list<uint32_t> bytes, int extra = 0, int extraBit = 1) {
  std::vector<int> bits;
  for (uint32_t byte : bytes)
    for (int k = 7; k >= 0; --k) bits.push_back(byte >> k & 1);
  bits.insert(bits.end(), static_cast<size_t>(extra), extraBit);
  return bits;
}

void expectJoinedAsSerial(const std::vector<BandBits>& bands, const std::string& what) {
  std::vector<BandOutput> outputs;
  for (const BandBits& band : bands) outputs.push_back(codedAlone(band));
  EXPECT_EQ(joined(outputs), serial(bands)) << what;
}

TEST(BandJoin, BandsEndingOnAStuffedByteJoinAsTheSerialEncoderWrites) {
  // Behind a carry of k bits (a first band of k 1-bits), a band whose last whole byte is 0xFF:
  // its stuffing 0x00 is not its data. Also the stuffed byte in the middle, on both sides of an
  // 8-byte word, and bands that are nothing but 0xFF.
  const std::vector<int> endsOnFF = bitsOf({0x12, 0xFF}, 3, 0), onlyFF = bitsOf({0xFF, 0xFF, 0xFF}),
                         longWithFF = bitsOf({1, 2, 3, 4, 5, 6, 7, 0xFF, 9, 10, 11, 12, 13, 14, 15, 16, 0xFF}, 5);
  for (int carry = 0; carry < 8; ++carry) {
    const std::vector<int> lead(static_cast<size_t>(carry), 1);
    for (const std::vector<int>& band : {endsOnFF, onlyFF, longWithFF, bitsOf({0xFF})}) {
      const std::string what = "behind " + std::to_string(carry) + " bits";
      expectJoinedAsSerial({plain(lead), plain(band), plain(bitsOf({0x80}, 2))}, what);
      expectJoinedAsSerial({plain(lead), plain(band), plain({}), plain(bitsOf({0xFE}, 1))}, what + ", then empty");
      expectJoinedAsSerial({plain(lead), BandBits{band, true, band}, plain(band)}, what + ", with a marker");
    }
  }
}

TEST(BandJoin, RandomBandsRichIn0xFFJoinAsTheSerialEncoderWrites) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 400; ++round) {
    std::vector<BandBits> bands(2 + random() % 4);
    for (BandBits& band : bands) {
      const unsigned ones = random() % 2 ? 95 : 50;  // percent of 1 bits: many 0xFF bytes or few
      auto bits = [&] {
        std::vector<int> b(random() % 160);
        for (int& bit : b) bit = random() % 100 < ones;
        return b;
      };
      band.head = bits();
      band.marker = random() % 4 == 0;
      if (band.marker) band.rest = bits();
    }
    expectJoinedAsSerial(bands, "round " + std::to_string(round));
    if (HasFailure()) break;
  }
}

}  // namespace
