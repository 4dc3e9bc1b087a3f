// "Export list...": the metadata table of the file list's target files written to one file as
// tab-separated text, an XHTML page, an SQL script or CSV (the format from the file's extension).
#pragma once
#include "base/safe_write.h"

// IdExportList: asks for the export file and exports the metadata of the target files; a failure
// shows "Cannot write file" with the reason (the refusal, or the system's error) in parentheses.
void ExportFlow();

// Exports the targets of the file list (the selected files, or all when none is selected) in
// list order under the one-bar progress window; Cancel leaves a complete, shorter table. The file
// is written through the safe write path. False when the output file cannot be created or a write
// fails, the file then as it was, with the reason in *outcome when given (the caller shows
// "Cannot write file").
bool ExportMetadataList(const char* outputPath, SafeWriteOutcome* outcome = nullptr);
