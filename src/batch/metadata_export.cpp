// The course of one metadata export, independent of where its list of files comes from. The
// file is created before any target is read, so a Cancel still leaves a complete, shorter table.
#include "batch/metadata_export.h"

bool BeginMetadataExport(MetadataExport* run, const char* outputPath, int32_t codePageClass) {
  InitExportTable(&run->table);
  run->style = ExportStyle{ExportFormatOf(outputPath), codePageClass};
  if (!OpenExportFile(&run->output, outputPath)) return false;
  WriteExportPreamble(&run->output.sink, run->style);
  return true;
}

void AddMetadataExportFile(MetadataExport* run, const char* path) {
  AddExportFile(&run->table, path, run->style.codePageClass);
}

bool FinishMetadataExport(MetadataExport* run, bool targetsCollected) {
  if (targetsCollected) WriteExportTable(&run->output.sink, run->style, &run->table);
  ClearExportTable(&run->table);
  WriteExportClosing(&run->output.sink, run->style, targetsCollected);
  return CloseExportFile(&run->output);
}
