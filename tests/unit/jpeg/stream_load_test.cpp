// A whole file loaded into the stream: large files are read in parts on the worker threads, each at
// its own offset; the bytes, the position and the reads after the load are those of one read.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "base/worker_pool.h"
#include "jpeg/jpeg_stream.h"
#include "jpeg_fixture.h"

namespace {

TEST(StreamLoad, LargeFilesReadInPartsGiveTheFilesBytesAtAnyThreadCount) {
  // Sizes around the 2 MiB parts: under two parts (one read), two parts and a remainder, eight and
  // more parts than threads; each with a position to keep.
  std::mt19937 random(5);
  for (size_t size : {size_t(3) << 20, (size_t(4) << 20) + 7, (size_t(17) << 20) + 12345}) {
    Bytes bytes(size);
    for (uint8_t& b : bytes) b = uint8_t(random());
    const std::string path = writeScratch("large.bin", bytes);
    for (int threads : {1, 2, 3, 8}) {
      SCOPED_TRACE(std::to_string(size) + " bytes, " + std::to_string(threads) + " threads");
      assumeProcessorCount(threads);
      setWorkerThreadLimit(threads);
      JpegStream* s = openReadStream(path.c_str());
      ASSERT_TRUE(s);
      streamSeek(s, 1000);
      ASSERT_TRUE(streamLoadWhole(s));
      EXPECT_EQ(streamTell(s), 1000);
      const uint8_t* whole = streamWholeData(s);
      ASSERT_TRUE(whole);
      EXPECT_EQ(std::memcmp(whole, bytes.data(), size), 0);
      closeStream(s);
    }
    assumeProcessorCount(0);
    setWorkerThreadLimit(0);
  }
}

}  // namespace
