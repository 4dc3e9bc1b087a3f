// One metadata export from start to end, shared by the window's export command and the command
// line so that both write the same bytes: create the file and write the preamble, add one row
// per target file, then write the table and the closing lines and close the file.
#pragma once
#include <cstdint>

#include "batch/export_sink.h"
#include "batch/export_table.h"
#include "batch/export_writer.h"

struct ExportReadAhead;

struct MetadataExport {
  ExportStyle style;   // format from the output path, code page of the texts
  ExportTable table;   // columns and rows gathered so far
  ExportFile output;   // the file being written
  ExportReadAhead* ahead;  // the targets being read on worker threads, or null
};

// Begins the safe write of outputPath (the file named is replaced, or made, only when the export is
// complete) and writes the preamble of its format. False when the write cannot be begun (the reason
// in run->output.write.outcome); then nothing else needs to be called. `linkFolder`: the folder
// that relative target paths are in, for the page's links (null: the paths are full).
bool BeginMetadataExport(MetadataExport* run, const char* outputPath, int32_t codePageClass,
                         const char* linkFolder = nullptr);
// Has worker threads read and parse paths[0..count) (copied; null entries are passed over) ahead
// of AddMetadataExportFile, which then takes each file in that order. The rows, the text lookup
// and the output stay on the calling thread, so the bytes are those of the serial export.
// Without it, or when memory or threads are short, every file is read where it is added.
void ReadMetadataExportAhead(MetadataExport* run, const char* const* paths, int count);
// Reads one target file (or takes it from the read-ahead, when it is the next one there) and
// appends its row (AddExportFile).
void AddMetadataExportFile(MetadataExport* run, const char* path);
// Writes the header and the rows gathered (when targetsCollected: false leaves only the
// preamble and the closing lines), the closing lines, frees the table and closes the file. A
// read-ahead still running (after a Cancel) is stopped first and its files discarded.
// False when any write failed (the disk is full), the reason in run->output.write.outcome: the
// file named is then as it was (an existing one keeps its old content, a new one is not made).
bool FinishMetadataExport(MetadataExport* run, bool targetsCollected);
