// What the export formats share: the choice of format from the output path, the code page and its
// name, texts as UTF-8, the dispatch to the format, and the walk over a row's cells by column number.
#include "batch/export_writer.h"

#include <algorithm>
#include <cstring>

#include "jpeg/jpeg_file.h"
#include "xml/code_page_tables.h"
#include "xml/xml_utf8.h"

ExportFormat ExportFormatOf(const char* path) {
  if (!path) return ExportFormatText;
  size_t length = std::strlen(path);
  // The index runs from the last character down to 1, so a dot at index 0 is not looked at: ".csv"
  // alone gives text, and so does an empty path.
  for (size_t i = length; i-- > 1;) {
    if (path[i] != '.') continue;
    // Four characters are compared, so longer endings match too: ".html" passes as ".htm". The
    // length test comes first; in "a.csv" the dot is at 1 and 5 - 1 = 4 just suffices.
    if (length - i >= 4 && EqualAsciiNoCase(std::string(path + i, 4).c_str(), ".htm")) return ExportFormatXhtml;
    if (length - i >= 4 && EqualAsciiNoCase(std::string(path + i, 4).c_str(), ".sql")) return ExportFormatSql;
    if (length - i >= 4 && EqualAsciiNoCase(std::string(path + i, 4).c_str(), ".csv")) return ExportFormatCsv;
    // The last dot alone decides: "a.csv.bak" is text, as the search stops at ".bak".
    return ExportFormatText;
  }
  return ExportFormatText;
}

const char* ExportCharsetName(int32_t codePageClass) {
  return codePageClass == CodePageCentralEurope ? "windows-1250" : "windows-1252";
}

unsigned ExportCharacter(unsigned char byte, int32_t codePageClass) {
  if (byte < 0x80) return byte;
  // The tables start at byte 0x80, so 0x80 reads element 0 and 0xFF element 127.
  return codePageClass == CodePageCentralEurope ? cp1250Upper[byte - 0x80] : cp1252Upper[byte - 0x80];
}

std::string ExportTextUtf8(const char* text, int32_t codePageClass) {
  // Null must not reach xmlIsUtf8 or the string constructor; it takes the other branch, which
  // returns an empty string.
  return text && xmlIsUtf8(text) ? std::string(text) : ExportTextUtf8ThroughCodePage(text, codePageClass);
}

std::string ExportTextUtf8ThroughCodePage(const char* text, int32_t codePageClass) {
  std::string out;
  if (!text) return out;
  // Read as unsigned, since a negative char would not convert to the byte value the table lookup
  // expects.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    xmlAppendUtf8Character(ExportCharacter(*p, codePageClass), &out);
  return out;
}

void WriteExportPreamble(ExportSink* sink, const ExportStyle& style) {
  if (style.format == ExportFormatXhtml) WriteXhtmlPreamble(sink, style.codePageClass);
  if (style.format == ExportFormatSql) WriteSqlPreamble(sink, style.codePageClass);
  if (style.format == ExportFormatCsv) WriteCsvPreamble(sink);
}

void WriteExportTable(ExportSink* sink, const ExportStyle& style, const ExportTable* table) {
  switch (style.format) {
    case ExportFormatXhtml: WriteXhtmlTable(sink, style, table); break;
    case ExportFormatSql: WriteSqlTable(sink, style.codePageClass, table); break;
    case ExportFormatCsv: WriteCsvTable(sink, style.codePageClass, table); break;
    default: WriteTextTable(sink, table); break;
  }
}

void WriteExportClosing(ExportSink* sink, const ExportStyle& style, bool tableWritten) {
  if (style.format == ExportFormatXhtml) WriteXhtmlClosing(sink, tableWritten);
}

const char* ColumnTitle(const ExportTable* table, int32_t column) {
  const PropertyEntry* entry = EntryAt(&table->columns, column);
  return entry && entry->kind == PropertyEntryText ? entry->text : nullptr;
}

// Call this before LoadRowCells and again if columns are added: the count and both vector sizes
// are fixed here. The walk borrows the table, which must outlive it.
void InitRowCells(ExportRowCells* walk, const ExportTable* table) {
  walk->table = table;
  walk->columnCount = EntryCount(&table->columns);
  walk->cells.assign(static_cast<size_t>(walk->columnCount), nullptr);
  walk->seen.assign(static_cast<size_t>(walk->columnCount), 0);
}

namespace {
// The column number of a cell name written as a canonical decimal (no sign, no leading zero).
int32_t columnOfName(const char* name, int32_t columnCount) {
  // "0" is accepted but "07" is not, so each column has exactly one spelling.
  if (!name || !*name || (name[0] == '0' && name[1])) return -1;
  int64_t n = 0;
  for (const char* p = name; *p; ++p) {
    if (*p < '0' || *p > '9') return -1;
    n = n * 10 + (*p - '0');
    // Testing after every digit keeps n small, so a long name cannot overflow. With 12 columns
    // "11" gives 11, while "12" gives -1.
    if (n >= columnCount) return -1;
  }
  return static_cast<int32_t>(n);
}
}  // namespace

bool LoadRowCells(ExportRowCells* walk, int32_t index) {
  const PropertyEntry* row = EntryAt(&walk->table->rows, index);
  // On false the cells still hold the previous row, so callers must skip this one.
  if (!row || row->kind != PropertyEntryChild || !row->child) return false;
  std::fill(walk->cells.begin(), walk->cells.end(), nullptr);
  std::fill(walk->seen.begin(), walk->seen.end(), 0);
  // One pass instead of a name search per column; `seen` keeps the first entry of each name.
  std::vector<unsigned char>& seen = walk->seen;
  const PropertyList* cells = row->child;
  for (int32_t i = 0; i < EntryCount(cells); ++i) {
    const PropertyEntry* cell = EntryAt(cells, i);
    int32_t column = columnOfName(cell->name, walk->columnCount);
    // The sign test must come first, as -1 would index outside seen.
    if (column < 0 || seen[column]) continue;
    // Marked before the kind is tested, so a first entry that is not text leaves the cell null
    // even if a text entry of the same name follows.
    seen[column] = 1;
    if (cell->kind == PropertyEntryText) walk->cells[column] = cell->text;
  }
  return true;
}
