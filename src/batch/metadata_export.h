// One metadata export from start to end, shared by the window's export command and the command
// line so that both write the same bytes: create the file and write the preamble, add one row
// per target file, then write the table and the closing lines and close the file.
#pragma once
#include <cstdint>

#include "batch/export_sink.h"
#include "batch/export_table.h"
#include "batch/export_writer.h"

struct MetadataExport {
  ExportStyle style;   // format from the output path, code page of the texts
  ExportTable table;   // columns and rows gathered so far
  ExportFile output;   // the file being written
};

// Creates (truncates) outputPath and writes the preamble of its format. False when the file
// cannot be created; then nothing else needs to be called.
bool BeginMetadataExport(MetadataExport* run, const char* outputPath, int32_t codePageClass);
// Reads one target file and appends its row (AddExportFile).
void AddMetadataExportFile(MetadataExport* run, const char* path);
// Writes the header and the rows gathered (when targetsCollected: false leaves only the
// preamble and the closing lines), the closing lines, frees the table and closes the file.
// False when any write failed (the disk is full): the file is then incomplete.
bool FinishMetadataExport(MetadataExport* run, bool targetsCollected);
