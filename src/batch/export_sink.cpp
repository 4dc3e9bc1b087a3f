// Buffered byte sink of the export writers and the output file behind it. Every failure of a
// write, of the final flush and of the close is kept, so a full disk is reported, not hidden.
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
  return std::fwrite(bytes, 1, count, static_cast<FILE*>(user)) == count;
}
}  // namespace

bool OpenExportFile(ExportFile* file, const char* path) {
  file->stream = path ? std::fopen(path, "wb") : nullptr;
  InitExportSink(&file->sink, writeStream, file->stream);
  return file->stream != nullptr;
}

bool CloseExportFile(ExportFile* file) {
  if (!file->stream) return false;
  bool ok = FlushExportSink(&file->sink);
  if (std::fflush(file->stream) != 0 || std::ferror(file->stream)) ok = false;
  if (std::fclose(file->stream) != 0) ok = false;
  file->stream = nullptr;
  return ok;
}
