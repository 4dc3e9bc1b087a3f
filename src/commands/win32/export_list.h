// "Export list...": the metadata table of the file list's target files written to one file as
// tab-separated text, an XHTML page or an SQL script (the format from the file's extension).
#pragma once

// IdExportList: asks for the export file and exports the metadata of the target files; a failure
// shows "Cannot write file".
void ExportFlow();

// Exports the targets of the file list (the selected files, or all when none is selected) in
// list order under the one-bar progress window; Cancel leaves a complete, shorter table. False
// when the output file cannot be created or a write fails (the caller shows "Cannot write file").
bool ExportMetadataList(const char* outputPath);
