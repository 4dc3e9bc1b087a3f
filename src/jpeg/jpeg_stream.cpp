// Buffered binary input for the JPEG reader, the EXIF block transfer and the transform.
// The buffer is refilled only when a read or a view leaves it; seeks inside it are free.
#include "jpeg/jpeg_stream.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/file_read.h"
#include "base/reserved_memory.h"
#include "base/safe_write.h"
#include "base/worker_pool.h"
#include "jpeg/entropy_search.h"

namespace {
bool seekFile(FILE* file, int64_t position) {
#ifdef _WIN32
  return _fseeki64(file, position, SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
#endif
}

int64_t measureLength(FILE* file) {
#ifdef _WIN32
  if (_fseeki64(file, 0, SEEK_END) != 0) return 0;
  int64_t length = _ftelli64(file);
#else
  if (fseeko(file, 0, SEEK_END) != 0) return 0;
  int64_t length = static_cast<int64_t>(ftello(file));
#endif
  seekFile(file, 0);
  return length < 0 ? 0 : length;
}

// Positions the file for the next read, unless it already stands there.
bool placeFile(JpegStream* s, int64_t position) {
  if (s->filePosition == position) return true;
  if (!seekFile(s->file, position)) {
    s->filePosition = -1;
    return false;
  }
  s->filePosition = position;
  return true;
}

// Reads into the buffer behind its `fill` bytes, in large reads, until it holds `want` bytes or
// the file ends; never asks for bytes past the length measured at open.
void fillTo(JpegStream* s, size_t want) {
  if (want > StreamBufferSize) want = StreamBufferSize;
  int64_t at = s->bufferStart + static_cast<int64_t>(s->fill);
  if (s->fill >= want || at >= s->length || !placeFile(s, at)) return;
  while (s->fill < want && at < s->length) {
    size_t room = StreamBufferSize - s->fill;
    if (static_cast<uint64_t>(s->length - at) < room) room = static_cast<size_t>(s->length - at);
    size_t got = std::fread(s->buffer + s->fill, 1, room, s->file);
    s->filePosition += static_cast<int64_t>(got);
    if (got == 0) break;
    s->fill += got;
    at += static_cast<int64_t>(got);
  }
}

// Starts an empty buffer at the current position.
void restartBuffer(JpegStream* s) {
  s->bufferStart += static_cast<int64_t>(s->pos);
  s->fill = 0;
  s->pos = 0;
}

// ---- The window -----------------------------------------------------------------------------------

enum : size_t { DefaultWindowStep = size_t(1) << 20 };
std::atomic<size_t> windowStep{DefaultWindowStep};

// Reads pages [first, last) of the file into the window's range; false (and the failure kept) when it fails.
bool readPages(JpegStream* s, size_t first, size_t last) {
  const size_t length = static_cast<size_t>(s->length);
  const size_t from = first * ReservedPageBytes, to = last * ReservedPageBytes < length ? last * ReservedPageBytes : length;
  s->filePosition = -1;  // the reads at an offset leave the file's position to be placed again
  if (!commitAddressRange(s->buffer, length, from, to) || !readFileAt(s->file, int64_t(from), s->buffer + from, to - from)) {
    s->windowFailed = true;
    return false;
  }
  for (size_t k = first; k < last; ++k) s->pageRead[k] = 1;
  return true;
}

// The stream's own reads see the bytes of the pages read from its position on.
void syncWindowFill(JpegStream* s) {
  size_t k = s->pos / ReservedPageBytes;
  while (k < s->pageCount && s->pageRead[k]) ++k;
  const size_t end = k * ReservedPageBytes;
  s->fill = end < static_cast<size_t>(s->length) ? (end > s->pos ? end : s->pos) : static_cast<size_t>(s->length);
}

// Reads every page of [from, to) not read yet, in one read per stretch of them.
bool readRange(JpegStream* s, size_t from, size_t to) {
  const size_t last = (to + ReservedPageBytes - 1) / ReservedPageBytes;
  for (size_t k = from / ReservedPageBytes; k < last && k < s->pageCount;) {
    if (s->pageRead[k]) {
      ++k;
      continue;
    }
    size_t end = k;
    while (end < last && end < s->pageCount && !s->pageRead[end]) ++end;
    if (!readPages(s, k, end)) return false;
    k = end;
  }
  return true;
}
}  // namespace

bool streamBeginWindow(JpegStream* s) {
  if (s->windowed) return true;
  if (s->length < 0 || static_cast<uint64_t>(s->length) > SIZE_MAX - ReservedPageBytes) return false;
  const size_t length = static_cast<size_t>(s->length);
  const size_t pages = (length + ReservedPageBytes - 1) / ReservedPageBytes;
  unsigned char* range = reserveAddressRange(length);
  unsigned char* read = static_cast<unsigned char*>(std::calloc(pages ? pages : 1, 1));
  if (!range || !read) {
    freeAddressRange(range, length);
    std::free(read);
    return false;
  }
  const int64_t position = streamTell(s);
  std::free(s->buffer);
  s->buffer = range;
  s->pageRead = read;
  s->pageCount = pages;
  s->windowed = true;
  s->bufferStart = 0;
  s->pos = static_cast<size_t>(position);
  syncWindowFill(s);
  return true;
}

bool streamCoverWindow(JpegStream* s, int64_t from, int64_t to) {
  if (!s->windowed) return streamWholeData(s) != nullptr;
  if (from < 0) from = 0;
  if (to > s->length) to = s->length;
  if (from >= to) return !s->windowFailed;
  // Read a step ahead, so that the reads stay few and large.
  const size_t step = windowStep.load(), length = static_cast<size_t>(s->length);
  size_t end = length - size_t(to) > step ? size_t(to) + step : length;
  if (!readRange(s, size_t(from), end)) return false;
  // A run of 0xFF bytes (fill before a marker) is read whole, with the code behind it: the window
  // never ends on a 0xFF.
  for (size_t k = (end + ReservedPageBytes - 1) / ReservedPageBytes; k < s->pageCount; ++k) {
    const size_t last = k * ReservedPageBytes - 1;  // the last byte before page k
    if (s->buffer[last] != 0xFF && s->pageRead[k - 1]) break;
    if (!readRange(s, k * ReservedPageBytes, k * ReservedPageBytes + 1)) return false;
  }
  syncWindowFill(s);
  return !s->windowFailed;
}

void streamReleaseBehind(JpegStream* s, int64_t keep, int64_t below) {
  if (!s->windowed || keep < 0 || below <= keep) return;
  const size_t first = (size_t(keep) + ReservedPageBytes - 1) / ReservedPageBytes;
  const size_t last = size_t(below) / ReservedPageBytes < s->pageCount ? size_t(below) / ReservedPageBytes : s->pageCount;
  for (size_t k = first; k < last;) {
    if (!s->pageRead[k]) {
      ++k;
      continue;
    }
    size_t end = k;
    while (end < last && s->pageRead[end]) s->pageRead[end++] = 0;
    decommitAddressRange(s->buffer, static_cast<size_t>(s->length), k * ReservedPageBytes, end * ReservedPageBytes);
    k = end;
  }
  syncWindowFill(s);
}

void setStreamWindowStep(size_t bytes) { windowStep = bytes ? bytes : size_t(DefaultWindowStep); }

JpegStream* openReadStream(const char* path) {
  // A pipe or a device would block the open or the reads: only regular files are opened.
  if (!path || !checkReadableFile(path, nullptr)) return nullptr;
  FILE* file = std::fopen(path, "rb");
  if (!file) return nullptr;
  // The stream keeps its own buffer: reads go straight to the system, without a second copy.
  std::setvbuf(file, nullptr, _IONBF, 0);
  JpegStream* s = static_cast<JpegStream*>(std::calloc(1, sizeof(JpegStream)));
  unsigned char* buffer = static_cast<unsigned char*>(std::malloc(StreamBufferSize));
  if (!s || !buffer) {
    std::free(s);
    std::free(buffer);
    std::fclose(file);
    return nullptr;
  }
  s->file = file;
  s->buffer = buffer;
  s->length = measureLength(file);
  return s;
}

void closeStream(JpegStream* stream) {
  if (!stream) return;
  if (stream->file) std::fclose(stream->file);
  if (stream->windowed) freeAddressRange(stream->buffer, static_cast<size_t>(stream->length));
  else std::free(stream->buffer);
  std::free(stream->pageRead);
  std::free(stream);
}

void streamReleaseFile(JpegStream* stream) {
  if (!stream || !streamWholeData(stream) || !stream->file) return;
  std::fclose(stream->file);
  stream->file = nullptr;
}

bool streamRefill(JpegStream* s) {
  if (s->pos < s->fill) return true;
  if (streamTell(s) >= s->length) return false;
  if (s->windowed) {
    streamCoverWindow(s, int64_t(s->pos), int64_t(s->pos) + int64_t(StreamBufferSize));
    syncWindowFill(s);
    return s->pos < s->fill;
  }
  restartBuffer(s);
  fillTo(s, StreamBufferSize);
  return s->fill > 0;
}

size_t streamRead(JpegStream* s, void* out, size_t count) {
  unsigned char* dst = static_cast<unsigned char*>(out);
  size_t done = 0;
  if (s->windowed) streamCoverWindow(s, int64_t(s->pos), int64_t(s->pos) + int64_t(count));
  while (done < count) {
    if (s->pos >= s->fill) {
      if (s->windowed) {
        if (!streamRefill(s)) break;
        continue;
      }
      // Large reads go straight to the caller's memory.
      if (count - done >= StreamBufferSize) {
        restartBuffer(s);
        if (!placeFile(s, s->bufferStart)) break;
        size_t got = std::fread(dst + done, 1, count - done, s->file);
        s->filePosition += static_cast<int64_t>(got);
        s->bufferStart += static_cast<int64_t>(got);
        done += got;
        break;
      }
      if (!streamRefill(s)) break;
    }
    size_t take = s->fill - s->pos;
    if (take > count - done) take = count - done;
    std::memcpy(dst + done, s->buffer + s->pos, take);
    s->pos += take;
    done += take;
  }
  return done;
}

void streamSeek(JpegStream* s, int64_t position) {
  if (position < 0) position = 0;
  if (position > s->length) position = s->length;
  if (s->windowed) {
    s->pos = static_cast<size_t>(position);
    syncWindowFill(s);
    return;
  }
  if (position >= s->bufferStart && position <= s->bufferStart + static_cast<int64_t>(s->fill)) {
    s->pos = static_cast<size_t>(position - s->bufferStart);
    return;
  }
  s->bufferStart = position;
  s->fill = 0;
  s->pos = 0;
}

const unsigned char* streamView(JpegStream* s, size_t count, size_t* available) {
  if (count > StreamBufferSize) count = StreamBufferSize;
  if (s->windowed) {
    streamCoverWindow(s, int64_t(s->pos), int64_t(s->pos) + int64_t(count));
    syncWindowFill(s);
    size_t have = s->fill > s->pos ? s->fill - s->pos : 0;
    *available = have < count ? have : count;
    return s->buffer + s->pos;
  }
  // A buffer that already reaches the end of the file has nothing more to read behind it.
  if (s->fill - s->pos < count && s->bufferStart + static_cast<int64_t>(s->fill) < s->length) {
    // Move the unread bytes to the front, then read behind them.
    size_t keep = s->fill - s->pos;
    std::memmove(s->buffer, s->buffer + s->pos, keep);
    s->bufferStart += static_cast<int64_t>(s->pos);
    s->pos = 0;
    s->fill = keep;
    fillTo(s, count);
  }
  size_t have = s->fill - s->pos;
  *available = have < count ? have : count;
  return s->buffer + s->pos;
}

int streamGetWord(JpegStream* s) {
  int high = streamGetByte(s);
  if (high < 0) return -1;
  int low = streamGetByte(s);
  if (low < 0) return -1;
  return (high << 8) | low;
}

// Passes over entropy-coded data: 0xFF 0x00 and RSTn continue it, any other marker ends it.
// Returns the position just after the ending marker's code, or -1 when the file ends first.
int64_t skipEntropyCodedData(JpegStream* s) {
  const int64_t start = streamTell(s);
  for (;;) {
    // Through a window the data passed over is given back (a decoder reads it again later).
    if (s->windowed) streamReleaseBehind(s, start, streamTell(s) - int64_t(ReservedPageBytes));
    size_t available = 0;
    const unsigned char* bytes = streamBuffered(s, &available);
    if (available == 0) return -1;
    size_t at = findEntropyCodedEnd(bytes, available);
    if (at + 1 < available) {  // the 0xFF and the code that ends the data are both buffered
      s->pos += at + 2;
      return streamTell(s);
    }
    s->pos += at;
    if (at == available) continue;  // no 0xFF that could end the data: on to the next read
    ++s->pos;                       // a 0xFF as the last buffered byte: its code comes with the next read
    int code = streamGetByte(s);
    if (code < 0) return -1;
    if (endsEntropyCodedData(static_cast<unsigned char>(code))) return streamTell(s);
  }
}

namespace {

// A large file is read on the worker threads, a part each (the pages of its memory are then made on
// all of them at once rather than one by one on the caller): how many parts, 1 for one read.
enum : size_t { LoadPartBytes = size_t(2) << 20 };
int loadParts(size_t length) {
  const size_t parts = length / LoadPartBytes;
  const int threads = workerThreadCount();
  return parts < 2 || threads < 2 ? 1 : parts < size_t(threads) ? int(parts) : threads;
}

bool readInParts(FILE* file, unsigned char* whole, size_t length, int parts) {
  std::atomic<bool> failed{false};
  auto read = [&](int k) {
    const size_t from = length / size_t(parts) * size_t(k), to = k + 1 == parts ? length : from + length / size_t(parts);
    if (!readFileAt(file, int64_t(from), whole + from, to - from)) failed = true;
  };
  return runWorkerTasksOf(parts, read) && !failed;
}

}  // namespace

bool streamLoadWhole(JpegStream* s) {
  if (streamWholeData(s)) return true;
  if (s->windowed) return false;
  if (s->length < 0 || static_cast<uint64_t>(s->length) > SIZE_MAX - StreamBufferSize) return false;
  size_t length = static_cast<size_t>(s->length);
  // At least StreamBufferSize, so that the buffer keeps the capacity the other readers assume.
  size_t capacity = length > StreamBufferSize ? length : StreamBufferSize;
  unsigned char* whole = static_cast<unsigned char*>(std::malloc(capacity));
  if (!whole) return false;
  size_t got = 0;
  const int parts = loadParts(length);
  if (parts > 1) {
    got = readInParts(s->file, whole, length, parts) ? length : 0;
    s->filePosition = -1;  // the next read places the file again
  } else if (placeFile(s, 0)) {
    while (got < length) {
      size_t n = std::fread(whole + got, 1, length - got, s->file);
      s->filePosition += static_cast<int64_t>(n);
      if (n == 0) break;
      got += n;
    }
  }
  if (got != length) {
    std::free(whole);
    return false;
  }
  int64_t position = streamTell(s);
  std::free(s->buffer);
  s->buffer = whole;
  s->bufferStart = 0;
  s->fill = length;
  s->pos = static_cast<size_t>(position);
  return true;
}
