// Tab-separated text export: a header line of titles, an empty line, one line per file, every
// field followed by a tab. A tab, CR or LF inside a title or cell is written as a space, so a
// value can never shift the table's columns or split its row.
#include "batch/export_writer.h"

namespace {
void writeField(ExportSink* sink, const char* text) {
  if (text) {
    const char* run = text;
    for (const char* p = text; *p; ++p) {
      if (*p != '\t' && *p != '\r' && *p != '\n') continue;
      SinkBytes(sink, run, static_cast<size_t>(p - run));
      SinkBytes(sink, " ", 1);
      run = p + 1;
    }
    SinkText(sink, run);
  }
  SinkBytes(sink, "\t", 1);
}
}  // namespace

void WriteTextTable(ExportSink* sink, const ExportTable* table) {
  ExportRowCells walk;
  InitRowCells(&walk, table);
  for (int32_t c = 0; c < walk.columnCount; ++c) writeField(sink, ColumnTitle(table, c));
  SinkText(sink, "\r\n\r\n");
  for (int32_t r = 0; r < EntryCount(&table->rows); ++r) {
    if (!LoadRowCells(&walk, r)) continue;
    for (int32_t c = 0; c < walk.columnCount; ++c) writeField(sink, walk.cells[c]);
    SinkText(sink, "\r\n");
  }
}
