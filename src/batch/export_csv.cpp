// CSV export for spreadsheets (RFC 4180): a UTF-8 byte-order mark, which spreadsheet programs take
// the encoding from, the header row of titles and one row per file, values whole (never cut).
// A field holding a comma, a quote, CR or LF is quoted with its quotes doubled; lines end CR LF.
#include "batch/export_writer.h"

namespace {
void writeField(ExportSink* sink, const char* text, int32_t codePageClass, bool first) {
  if (!first) SinkBytes(sink, ",", 1);
  const std::string field = ExportTextUtf8(text, codePageClass);
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    SinkBytes(sink, field.data(), field.size());
    return;
  }
  std::string quoted = "\"";
  for (char c : field) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  SinkBytes(sink, quoted.data(), quoted.size());
}
}  // namespace

void WriteCsvPreamble(ExportSink* sink) { SinkText(sink, "\xEF\xBB\xBF"); }

void WriteCsvTable(ExportSink* sink, int32_t codePageClass, const ExportTable* table) {
  ExportRowCells walk;
  InitRowCells(&walk, table);
  for (int32_t c = 0; c < walk.columnCount; ++c) writeField(sink, ColumnTitle(table, c), codePageClass, c == 0);
  SinkText(sink, "\r\n");
  for (int32_t r = 0; r < EntryCount(&table->rows); ++r) {
    if (!LoadRowCells(&walk, r)) continue;
    for (int32_t c = 0; c < walk.columnCount; ++c) writeField(sink, walk.cells[c], codePageClass, c == 0);
    SinkText(sink, "\r\n");
  }
}
