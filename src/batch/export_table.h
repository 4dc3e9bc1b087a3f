// The metadata export's table in memory: the column titles in order of first appearance and one
// list of cells per file, gathered from each file's image data, EXIF rows and XMP rows.
#pragma once
#include <cstdint>

#include "batch/property_list.h"

struct JpegFile;

struct ExportTable {
  PropertyList columns;  // text entries, name "0", value the column title; index = column number
  PropertyList rows;     // child entries, name "0", one per file; cells named by column number
  bool wholeValues;      // set by the caller: values are never cut (the CSV export); false after init
};

enum : int {
  ExportFixedColumns = 11,   // the path and the ten image-data fields come first, in this order
  ExportCellLimit = 64,      // a metadata value longer than this is cut ...
  ExportCellKept = 60,       // ... to its first 60 characters followed by "..."
};

void InitExportTable(ExportTable* table);
void ClearExportTable(ExportTable* table);

// Reads the JPEG file at path (EXIF and XMP parsed, the JpegFile's code page set to
// codePageClass) and appends its row: the path, the ten image-data fields (zeros and empty texts
// when the file cannot be read), then every EXIF and XMP row that has a title and a value, its
// value cut to ExportCellKept + "..." when longer than ExportCellLimit (unless wholeValues). Titles are merged into
// the columns ASCII case-insensitively. An empty row is appended when the JpegFile cannot be
// made; a cell or the row is left out when memory for its entry runs out.
void AddExportFile(ExportTable* table, const char* path, int32_t codePageClass);

// The two halves of AddExportFile. LoadExportFile reads and parses the file (null when the
// JpegFile cannot be made); it looks up no text and touches no table, so it may run on any thread.
// AddLoadedExportFile appends the row from it (an empty row for null) and destroys the file.
JpegFile* LoadExportFile(const char* path, int32_t codePageClass);
void AddLoadedExportFile(ExportTable* table, const char* path, JpegFile* file);
