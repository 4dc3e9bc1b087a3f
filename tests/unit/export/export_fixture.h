// Files for the export tests: JPEG files whose EXIF, XMP and comment values are hostile to the
// three formats (quotes, backslashes, SQL, markup, line breaks, tabs, control and high bytes,
// the 60-character cut inside an escape, a path longer than 255 characters), and helpers that
// export them through the same course as the window and the command line.
#pragma once
#include <string>
#include <vector>

#include "batch/metadata_export.h"
#include "command_run.h"

// Writes the hostile files into `folder` and returns their paths in export order.
std::vector<std::string> writeHostileFiles(const std::string& folder);
// `count` corpus photographs (the corpus repeated when it holds fewer); empty without corpus.
std::vector<std::string> corpusTargets(size_t count);

// Exports paths to output with the current language; false when the export reports a failure.
bool exportFiles(const std::string& output, const std::vector<std::string>& paths, int32_t codePageClass);
// The table the export gathers for paths (for comparing what a reader got back).
struct GatheredTable {
  ExportTable table;
  GatheredTable(const std::vector<std::string>& paths, int32_t codePageClass);
  ~GatheredTable() { ClearExportTable(&table); }
  // Cells of row r by column ("" for an absent cell), converted to UTF-8 from the code page.
  std::vector<std::string> utf8Row(int32_t r, int32_t codePageClass) const;
  std::vector<std::string> utf8Titles(int32_t codePageClass) const;
};
std::string toUtf8(const char* text, int32_t codePageClass);

// True when `program` is found on PATH (or as given).
bool haveProgram(const std::string& program);
std::string shellQuote(const std::string& text);
