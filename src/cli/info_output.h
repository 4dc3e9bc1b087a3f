// The three forms of quillmark-cli info's output, all UTF-8: the text form (name TAB value, one row
// per line, with tab, CR, LF and backslash escaped), one JSON array, and CSV after RFC 4180.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "shell/metadata_rows.h"

enum InfoFormat : int { InfoFormatText, InfoFormatJson, InfoFormatCsv };

// One file's part of the output; every text already UTF-8.
struct InfoRecord {
  std::string path;               // as the user named the file
  bool ok;                        // false: the file could not be read
  std::string error;              // why not (without the path); empty when ok
  std::vector<MetadataRow> rows;  // the rows in the metadata pane's order, separators included
};

// "text", "json" or "csv"; false for anything else.
bool infoFormatByName(const std::string& name, InfoFormat* format);

// A value of the text form: tab, CR, LF and backslash as \t, \r, \n and \\, so a row is one line.
std::string escapeInfoText(const std::string& text);
// A JSON string literal (RFC 8259) of UTF-8 `text`, quotes included.
std::string jsonString(const std::string& text);
// A CSV field (RFC 4180): quoted, with quotes doubled, when it holds a comma, a quote, CR or LF.
std::string csvField(const std::string& text);

// The output around and between the records: `fileCount` is how many records will follow (the
// text form heads each with "== PATH ==" when there are several). Text form: each record's rows,
// or its single Error row (`errorName` as the name). JSON: an object per file with path, status
// "ok" or "error", error (null when ok) and rows, separators left out. CSV: a byte-order mark and
// the header path,name,value, then a line per row (separators left out), lines ended by CR LF.
struct InfoWriter {
  std::FILE* out;
  InfoFormat format;
  size_t fileCount;
  size_t written;  // records written so far
};
void beginInfoOutput(InfoWriter* writer);
void writeInfoRecord(InfoWriter* writer, const InfoRecord& record, const std::string& errorName);
void endInfoOutput(InfoWriter* writer);
