// The byte sink every export writer writes through: a buffer in front of a flush callback (a
// file, or memory in tests), with a sticky failure flag so writers write straight through.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/safe_write.h"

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

// The export's output file, written through the safe write path: the bytes go to a temporary file
// beside it, which replaces the file (or becomes the new one) only when all of them are on disk.
struct ExportFile {
  SafeWrite write;  // the write; write.outcome says why it was refused or failed
  ExportSink sink;  // writes to write.stream
};
// Begins the write of path (beginSafeWrite: a folder, a device, a read-only file are refused).
// False when it cannot be begun; the reason is in file->write.outcome.
bool OpenExportFile(ExportFile* file, const char* path);
// Flushes and puts the file in place; false when any write, the flush or the replace failed (a
// full disk), and the file named is then as it was before (a new one is not made).
bool CloseExportFile(ExportFile* file);
