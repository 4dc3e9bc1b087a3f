// The byte sink every export writer writes through: a buffer in front of a flush callback (a
// file, or memory in tests), with a sticky failure flag so writers write straight through.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

enum : size_t { ExportSinkBufferSize = 1 << 16 };

struct ExportSink {
  // Set by the caller (InitExportSink).
  bool (*flush)(void* user, const char* bytes, size_t count);  // false on a write error
  void* user;                                                  // handed to flush
  // Workspace.
  uint64_t written;    // bytes accepted so far (flushed or buffered)
  bool failed;         // a flush failed; everything after it is dropped
  size_t used;         // bytes in buffer
  char buffer[ExportSinkBufferSize];
};

void InitExportSink(ExportSink* sink, bool (*flush)(void*, const char*, size_t), void* user);
void SinkBytes(ExportSink* sink, const char* bytes, size_t count);
void SinkText(ExportSink* sink, const char* text);
// text followed by CR LF: the export's line end in both builds.
void SinkLine(ExportSink* sink, const char* text);
// Hands the buffered bytes to flush. False when this or any earlier flush failed.
bool FlushExportSink(ExportSink* sink);

// The export's output file: created (an existing file truncated) in binary mode.
struct ExportFile {
  FILE* stream;     // null when the file could not be created
  ExportSink sink;  // writes to stream
};
// False when the file cannot be created.
bool OpenExportFile(ExportFile* file, const char* path);
// Flushes and closes; false when any write, the flush or the close failed (a full disk).
bool CloseExportFile(ExportFile* file);
