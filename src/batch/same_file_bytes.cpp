// The byte comparison of two files through the file model's buffered streams (64-bit lengths on
// both builds): one length each from the open, then block by block, stopping at the first difference.
#include "batch/same_file_bytes.h"

#include <cstring>
#include <vector>

#include "base/safe_write.h"
#include "jpeg/jpeg_stream.h"

namespace {
struct StreamPair {
  JpegStream* a = nullptr;
  JpegStream* b = nullptr;
  ~StreamPair() {
    closeStream(a);
    closeStream(b);
  }
};
}  // namespace

bool SameFileBytes(const char* a, const char* b) {
  SafeWriteOutcome why{SafeWriteOk, 0};
  if (!a || !b || !checkReadableFile(a, &why) || !checkReadableFile(b, &why)) return false;
  StreamPair streams;
  streams.a = openReadStream(a);
  streams.b = openReadStream(b);
  if (!streams.a || !streams.b || streams.a->length != streams.b->length) return false;
  enum : size_t { Block = 64 << 10 };
  std::vector<unsigned char> left(Block), right(Block);
  for (int64_t done = 0; done < streams.a->length;) {
    const size_t got = streamRead(streams.a, left.data(), Block);
    if (got == 0 || streamRead(streams.b, right.data(), got) != got || std::memcmp(left.data(), right.data(), got) != 0)
      return false;
    done += static_cast<int64_t>(got);
  }
  return true;
}
