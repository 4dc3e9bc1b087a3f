// The output formats of the metadata export: tab-separated text, an XHTML 1.0 Transitional page,
// an SQL script that creates and fills the table photo_list, and CSV for spreadsheets. Each writes
// the exact bytes of its format through an ExportSink, CR LF at every line end.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "batch/export_sink.h"
#include "batch/export_table.h"

enum ExportFormat : int {
  ExportFormatText = 0,
  ExportFormatXhtml = 1,
  ExportFormatSql = 2,
  ExportFormatCsv = 3,
};

// From the output path: the last "." at index 1 or later followed by ".htm" (so .htm, .HTML)
// gives XHTML, by ".sql" (.sql, .sqlite) SQL, by ".csv" CSV; anything else, also no dot, text.
ExportFormat ExportFormatOf(const char* path);

// The code page every title and value of an export is written in, from the CodePageClass:
// "windows-1250" for class 2 (Central European), "windows-1252" otherwise.
const char* ExportCharsetName(int32_t codePageClass);
// The Unicode character of an 8-bit byte in that code page (undefined bytes keep their value).
unsigned ExportCharacter(unsigned char byte, int32_t codePageClass);

struct ExportStyle {
  ExportFormat format;
  int32_t codePageClass;              // the code page of the texts (ExportCharsetName)
  const char* linkFolder = nullptr;   // the folder relative paths are in (the page's links), or null
};

// The link of the page to a file: a file:/// URL of the full path (a relative path taken in
// `linkFolder` when given), a drive or UNC path with forward slashes (file:///C:/a.jpg,
// file://server/share/a.jpg), and the bytes that break a URL percent-encoded: space, "#", "%",
// "?", control bytes and bytes above 127, the latter as the UTF-8 of their character (a POSIX
// path that is valid UTF-8 as it is, other paths through the code page), "\" of a POSIX path.
std::string ExportFileUrl(const char* path, const char* linkFolder, int32_t codePageClass);

// Before the targets are read: the XHTML head, or the SQL script's first statements.
void WriteExportPreamble(ExportSink* sink, const ExportStyle& style);
// After them: the header line or row, then one line or row per file in the order of the rows.
void WriteExportTable(ExportSink* sink, const ExportStyle& style, const ExportTable* table);
// At the end: the XHTML closing lines (with a placeholder header row when no table was
// written, so the page stays valid); nothing for the other formats.
void WriteExportClosing(ExportSink* sink, const ExportStyle& style, bool tableWritten);

// The per-format parts (export_text.cpp, export_xhtml.cpp, export_sql.cpp).
void WriteTextTable(ExportSink* sink, const ExportTable* table);
void WriteXhtmlPreamble(ExportSink* sink, int32_t codePageClass);
void WriteXhtmlTable(ExportSink* sink, const ExportStyle& style, const ExportTable* table);
void WriteXhtmlClosing(ExportSink* sink, bool tableWritten);
void WriteSqlPreamble(ExportSink* sink, int32_t codePageClass);
void WriteSqlTable(ExportSink* sink, int32_t codePageClass, const ExportTable* table);
void WriteCsvPreamble(ExportSink* sink);
void WriteCsvTable(ExportSink* sink, int32_t codePageClass, const ExportTable* table);

// The SQL column names of all columns, in column order: the title transliterated and reduced to
// [a-z0-9_] ("c<number>" for an empty title), cut to 64 characters, made unique and never "id".
std::vector<std::string> SqlColumnNames(const PropertyList* columns);

// An 8-bit text of the table as UTF-8: as it is when it is valid UTF-8, else through the code page.
std::string ExportTextUtf8(const char* text, int32_t codePageClass);
// The same always through the code page.
std::string ExportTextUtf8ThroughCodePage(const char* text, int32_t codePageClass);

// Walks the rows of a table: for each child row, its cells by column (null when absent).
struct ExportRowCells {
  const ExportTable* table;
  int32_t columnCount;
  std::vector<const char*> cells;  // columnCount entries, the cells of the current row
  std::vector<unsigned char> seen; // workspace: a cell of that column was met in the row
};
void InitRowCells(ExportRowCells* walk, const ExportTable* table);
// Fills walk->cells for rows entry `index`; false when that entry is not a child list (it
// writes nothing). A cell is the first text entry named by the column number in decimal.
bool LoadRowCells(ExportRowCells* walk, int32_t index);
// The title of column c, or null.
const char* ColumnTitle(const ExportTable* table, int32_t column);
