// Buffered byte sink of the export writers and the output file behind it (a safe write). Every
// failure of a write, of the final flush and of the replace is kept: a full disk is reported.
#include "batch/export_sink.h"

#include <cstring>

void InitExportSink(ExportSink* sink, bool (*flush)(void*, const char*, size_t), void* user) {
  sink->flush = flush;
  sink->user = user;
  sink->written = 0;
  sink->failed = false;
  sink->used = 0;
}

void SinkBytes(ExportSink* sink, const char* bytes, size_t count) {
  sink->written += count;
  while (count > 0 && !sink->failed) {
    if (sink->used == ExportSinkBufferSize && !FlushExportSink(sink)) return;
    size_t room = ExportSinkBufferSize - sink->used;
    size_t n = count < room ? count : room;
    std::memcpy(sink->buffer + sink->used, bytes, n);
    sink->used += n;
    bytes += n;
    count -= n;
  }
}

void SinkText(ExportSink* sink, const char* text) { SinkBytes(sink, text, std::strlen(text)); }

void SinkLine(ExportSink* sink, const char* text) {
  SinkText(sink, text);
  SinkBytes(sink, "\r\n", 2);
}

bool FlushExportSink(ExportSink* sink) {
  if (!sink->failed && sink->used > 0 && !sink->flush(sink->user, sink->buffer, sink->used)) sink->failed = true;
  sink->used = 0;
  return !sink->failed;
}

namespace {
bool writeStream(void* user, const char* bytes, size_t count) {
  SafeWrite* write = static_cast<SafeWrite*>(user);
  if (std::fwrite(bytes, 1, count, write->stream) == count) return true;
  noteSafeWriteError(write);
  return false;
}
}  // namespace

bool OpenExportFile(ExportFile* file, const char* path) {
  InitExportSink(&file->sink, writeStream, &file->write);
  if (beginSafeWrite(&file->write, path, SafeWriteDefaultWaitMs)) return true;
  file->sink.failed = true;  // nothing is written anywhere
  return false;
}

bool CloseExportFile(ExportFile* file) {
  if (!file->write.stream) return false;
  if (!FlushExportSink(&file->sink)) {
    if (file->write.outcome.failure == SafeWriteOk) noteSafeWriteError(&file->write);
    abandonSafeWrite(&file->write);
    return false;
  }
  return commitSafeWrite(&file->write);
}
