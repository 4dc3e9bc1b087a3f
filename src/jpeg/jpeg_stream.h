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
  // The window (streamBeginWindow): buffer is an address range of the file's length, buffer[i] byte i.
  bool windowed;           // bytes come through the window; bufferStart stays 0
  bool windowFailed;       // a read into the window failed (the file shrank or the system failed)
  unsigned char* pageRead; // per ReservedPageBytes page of the range: 1 when its bytes are there
  size_t pageCount;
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
// Reads the file through a window instead: an address range of the file's length is reserved, so
// positions stay file offsets, and bytes are read into it a step ahead of whoever asks
// (streamCoverWindow, or the stream's own reads), while streamReleaseBehind gives back those behind.
// Memory then holds a stretch of the file rather than all of it. False, and the stream unchanged,
// when the address range cannot be reserved.
bool streamBeginWindow(JpegStream* stream);
// After streamBeginWindow: makes bytes [from, to) (clamped to the file) readable at
// streamWindowData()[from...], reading again what was given back there; the window then never ends
// inside a run of 0xFF bytes (the run and the byte after it are read too). False when a read fails.
bool streamCoverWindow(JpegStream* stream, int64_t from, int64_t to);
// Gives back the window's whole pages between the kept bytes below `keep` and `below`.
void streamReleaseBehind(JpegStream* stream, int64_t keep, int64_t below);
// The step read ahead of the asked bytes (a test makes it 1 to have the window as narrow as asked);
// 0 restores the default (1 MiB).
void setStreamWindowStep(size_t bytes);
// The base of the file's bytes: the window's range or the whole file held in memory, else null.
inline const unsigned char* streamWindowData(const JpegStream* stream) {
  return stream->windowed || (stream->bufferStart == 0 && static_cast<int64_t>(stream->fill) == stream->length)
             ? stream->buffer
             : nullptr;
}
// After streamLoadWhole: closes the file, so that it may be rewritten or removed while the stream
// goes on serving its bytes from memory.
void streamReleaseFile(JpegStream* stream);
// The file's bytes when the stream holds all of them (after streamLoadWhole), else null.
inline const unsigned char* streamWholeData(const JpegStream* stream) {
  return !stream->windowed && stream->bufferStart == 0 && static_cast<int64_t>(stream->fill) == stream->length
             ? stream->buffer
             : nullptr;
}
