// XHTML 1.0 Transitional export: the fixed head, a header row of titles and one row per file,
// the path as a link to its file:/// URL (RFC 8089, percent-encoded after RFC 3986). Every byte above 127 is written as a numeric character reference
// of its character in the declared code page, so the page reads the same in a browser and in an
// XML reader (which takes a page without XML declaration as UTF-8); control bytes, which XML
// forbids, likewise become references (tab, CR, LF) or U+FFFD.
#include <cstdio>
#include <string>

#include "batch/export_writer.h"

namespace {

const char* const HeadLines[] = {
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">",
    "<html>",
    "<head>",
    nullptr,  // the meta line with the character set
    "<title>EXIF metadata</title>",
    "<style type=\"text/css\">",
    "  body {font-family:Arial, Verdana, Helvetica, Helv, sans-serif; font-size:11px;}",
    "  table {margin:0px; padding:0px; border-width:0px; border-color:#000000;}",
    "  td {margin:0px; padding:0px 10px 0px 10px; border-width:1px; border-color:#000000; white-space:nowrap;}",
    "  .header {margin:0px; padding:0px 10px 0px 10px; border-width:1px; border-color:#000000; color:#FFFFFF; "
    "background-color:#0000FF; white-space:nowrap;}",
    "</style>",
    "</head>",
    "<body>",
    "  <table border=\"1\" cellpadding=\"0\" cellspacing=\"0\">",
};

const char Placeholder[] = "&nbsp;";

bool isDrivePath(const std::string& p) {
  return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}
bool isWindowsPath(const std::string& p) { return isDrivePath(p) || (!p.empty() && p[0] == '\\'); }
bool isAbsolutePath(const std::string& p) { return isDrivePath(p) || (!p.empty() && (p[0] == '/' || p[0] == '\\')); }

void appendEncoded(std::string* url, unsigned char byte) {
  static const char Hex[] = "0123456789ABCDEF";
  *url += '%';
  *url += Hex[byte >> 4];
  *url += Hex[byte & 15];
}

// text with & < > (and in an attribute ") as entities, and the byte mends described above.
void writeEscaped(ExportSink* sink, const char* text, int32_t codePageClass, bool attribute) {
  char reference[16];
  const char* run = text;
  for (const char* p = text; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    const char* replacement = nullptr;
    if (c == '&') replacement = "&amp;";
    else if (c == '<') replacement = "&lt;";
    else if (c == '>') replacement = "&gt;";
    else if (c == '"' && attribute) replacement = "&quot;";
    else if (c >= 0x80 || c == '\t' || c == '\r' || c == '\n') {
      std::snprintf(reference, sizeof reference, "&#%u;", ExportCharacter(c, codePageClass));
      replacement = reference;
    } else if (c < 0x20) {
      replacement = "&#65533;";
    }
    if (!replacement) continue;
    SinkBytes(sink, run, static_cast<size_t>(p - run));
    SinkText(sink, replacement);
    run = p + 1;
  }
  SinkText(sink, run);
}

bool isEmpty(const char* text) { return !text || !*text; }

void writeHeaderRow(ExportSink* sink, int32_t codePageClass, const ExportTable* table, int32_t columnCount) {
  SinkLine(sink, "    <tr>");
  // A row needs one cell to be valid: a table without columns shows one empty header cell.
  int32_t shown = columnCount > 0 ? columnCount : 1;
  for (int32_t c = 0; c < shown; ++c) {
    const char* title = table ? ColumnTitle(table, c) : nullptr;
    SinkText(sink, "      <td class=\"header\"><b>");
    if (isEmpty(title)) SinkText(sink, Placeholder);
    else writeEscaped(sink, title, codePageClass, false);
    SinkLine(sink, "</b></td>");
  }
  SinkLine(sink, "    </tr>");
}

void writePathCell(ExportSink* sink, const ExportStyle& style, const char* path) {
  const int32_t codePageClass = style.codePageClass;
  SinkText(sink, "      <td><a href=\"");
  if (isEmpty(path)) SinkText(sink, "file://");
  else writeEscaped(sink, ExportFileUrl(path, style.linkFolder, codePageClass).c_str(), codePageClass, true);
  SinkText(sink, "\">");
  if (isEmpty(path)) SinkText(sink, Placeholder);
  else writeEscaped(sink, path, codePageClass, false);
  SinkLine(sink, "</a></td>");
}

}  // namespace

std::string ExportFileUrl(const char* path, const char* linkFolder, int32_t codePageClass) {
  std::string full = path ? path : "";
  if (!isAbsolutePath(full) && linkFolder && *linkFolder) {
    std::string folder = linkFolder;
    const char separator = isWindowsPath(folder) ? '\\' : '/';
    if (folder.back() != separator) folder += separator;
    full = folder + full;
  }
  const bool windows = isWindowsPath(full);
  if (windows)
    for (char& c : full) c = c == '\\' ? '/' : c;
  // The UTF-8 of every character above 127: a POSIX name usually is UTF-8 already.
  const std::string text = windows ? ExportTextUtf8ThroughCodePage(full.c_str(), codePageClass)
                                   : ExportTextUtf8(full.c_str(), codePageClass);
  std::string url = full.compare(0, 2, "//") == 0 ? "file:" : full.compare(0, 1, "/") == 0 ? "file://" : "file:///";
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F || c == '#' || c == '%' || c == '?' || c == '\\') appendEncoded(&url, c);
    else url += ch;
  }
  return url;
}

void WriteXhtmlPreamble(ExportSink* sink, int32_t codePageClass) {
  for (const char* line : HeadLines) {
    if (line) {
      SinkLine(sink, line);
      continue;
    }
    SinkText(sink, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=");
    SinkText(sink, ExportCharsetName(codePageClass));
    SinkLine(sink, "\" />");
  }
}

void WriteXhtmlTable(ExportSink* sink, const ExportStyle& style, const ExportTable* table) {
  const int32_t codePageClass = style.codePageClass;
  ExportRowCells walk;
  InitRowCells(&walk, table);
  writeHeaderRow(sink, codePageClass, table, walk.columnCount);
  int32_t shown = walk.columnCount > 0 ? walk.columnCount : 1;
  for (int32_t r = 0; r < EntryCount(&table->rows); ++r) {
    if (!LoadRowCells(&walk, r)) continue;
    SinkLine(sink, "    <tr>");
    for (int32_t c = 0; c < shown; ++c) {
      const char* cell = c < walk.columnCount ? walk.cells[c] : nullptr;
      if (c == 0) {
        writePathCell(sink, style, cell);
        continue;
      }
      SinkText(sink, "      <td>");
      if (isEmpty(cell)) SinkText(sink, Placeholder);
      else writeEscaped(sink, cell, codePageClass, false);
      SinkLine(sink, "</td>");
    }
    SinkLine(sink, "    </tr>");
  }
}

void WriteXhtmlClosing(ExportSink* sink, bool tableWritten) {
  // A table element needs one row to be valid: the page of a run that gathered nothing gets the
  // placeholder header row.
  if (!tableWritten) writeHeaderRow(sink, 0, nullptr, 0);
  SinkLine(sink, "  </table>");
  SinkLine(sink, "</body>");
  SinkLine(sink, "</html>");
}
