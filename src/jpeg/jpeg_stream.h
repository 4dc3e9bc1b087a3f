// Buffered binary input over one file: byte reads, block reads, seeks and contiguous views
// without a system call per byte. Positions are 64-bit file offsets; end of file is sticky per read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

enum : size_t {
  StreamBufferSize = 1 << 17,  // 128 KiB: any marker segment (at most 65535 bytes) fits in one view
};

struct JpegStream {
  FILE* file;              // the open file, binary reading
  unsigned char* buffer;   // StreamBufferSize bytes
  int64_t bufferStart;     // file offset of buffer[0]
  size_t fill;             // valid bytes in buffer
  size_t pos;              // index of the next byte in buffer
  int64_t length;          // file length, measured at open
  int64_t filePosition;    // where the next read of `file` begins (no seek when it is already there)
};

// Opens path for binary reading; null when the file cannot be opened or memory is short.
JpegStream* openReadStream(const char* path);
// Closes the file and frees the stream; null is ignored.
void closeStream(JpegStream* stream);

// Refills the buffer at the current position; false at end of file. Used by streamGetByte.
bool streamRefill(JpegStream* stream);

// The next byte (0-255), or -1 at end of file.
inline int streamGetByte(JpegStream* stream) {
  if (stream->pos >= stream->fill && !streamRefill(stream)) return -1;
  return stream->buffer[stream->pos++];
}

// Reads up to count bytes into out; returns the number read (less only at end of file).
size_t streamRead(JpegStream* stream, void* out, size_t count);
// Current file position.
inline int64_t streamTell(const JpegStream* stream) {
  return stream->bufferStart + static_cast<int64_t>(stream->pos);
}
// Moves to position (clamped to 0..length); seeks inside the buffer cost nothing.
void streamSeek(JpegStream* stream, int64_t position);
// True when no byte is left to read.
inline bool streamAtEnd(JpegStream* stream) { return streamTell(stream) >= stream->length; }
// Makes up to count (at most StreamBufferSize) bytes from the current position contiguous and
// returns them without moving the position; *available is how many there are (less near the end).
const unsigned char* streamView(JpegStream* stream, size_t count, size_t* available);
// The bytes already buffered from the current position (refilling first when none are), without
// moving the position or any byte; *available is 0 only at end of file.
inline const unsigned char* streamBuffered(JpegStream* stream, size_t* available) {
  if (stream->pos >= stream->fill) streamRefill(stream);
  *available = stream->fill - stream->pos;
  return stream->buffer + stream->pos;
}
// Big-endian 16-bit number, or -1 when the file ends first.
int streamGetWord(JpegStream* stream);

// Passes over entropy-coded data: 0xFF 0x00 and RSTn continue it, any other marker ends it.
// Returns the position just after the ending marker's code, or -1 when the file ends first.
int64_t skipEntropyCodedData(JpegStream* s);

// Reads the whole file into memory once; from then on reads, seeks and views never touch the file
// again (the transform walks the segments, decodes the scan and copies the rest from one read).
// The position is kept. False, and the stream unchanged, when memory is short or the read fails.
bool streamLoadWhole(JpegStream* stream);
// After streamLoadWhole: closes the file, so that it may be rewritten or removed while the stream
// goes on serving its bytes from memory.
void streamReleaseFile(JpegStream* stream);
// The file's bytes when the stream holds all of them (after streamLoadWhole), else null.
inline const unsigned char* streamWholeData(const JpegStream* stream) {
  return stream->bufferStart == 0 && static_cast<int64_t>(stream->fill) == stream->length ? stream->buffer
                                                                                        : nullptr;
}
