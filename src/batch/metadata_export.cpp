// The course of one metadata export, independent of where its list of files comes from. The
// file is created before any target is read, so a Cancel still leaves a complete, shorter table.
// Reading and parsing the targets may run ahead on worker threads; rows are added here, in order.
#include "batch/metadata_export.h"

#include <cstdlib>
#include <cstring>

#include "base/work_ahead.h"
#include "jpeg/jpeg_file.h"

enum : int {
  ExportReadThreads = 8,   // more gains nothing: the caller adding the rows is then the limit
  ExportReadWindow = 4,    // files read ahead per worker, at most (bounds the memory held)
};

// The workers' own copy of the paths and code page: nothing here is shared with the caller's rows.
struct ExportReadAhead {
  WorkAhead* work;
  char** paths;
  int count;
  int next;                // the item the next AddMetadataExportFile should find
  int32_t codePageClass;
};

namespace {
void* loadAheadJob(void* context, int index, const WorkAheadWorker*) {
  const ExportReadAhead* ahead = static_cast<const ExportReadAhead*>(context);
  const char* path = ahead->paths[index];
  return path ? LoadExportFile(path, ahead->codePageClass) : nullptr;
}

void discardAhead(void*, int, void* result) { destroyJpegFile(static_cast<JpegFile*>(result)); }

void freeAhead(ExportReadAhead* ahead) {
  for (int i = 0; i < ahead->count; ++i) std::free(ahead->paths[i]);
  std::free(ahead->paths);
  std::free(ahead);
}

void stopAhead(MetadataExport* run) {
  if (!run->ahead) return;
  stopWorkAhead(run->ahead->work);
  freeAhead(run->ahead);
  run->ahead = nullptr;
}

// The read-ahead's file for `path` when it is the next (null entries passed over), else false.
bool takeAhead(ExportReadAhead* ahead, const char* path, JpegFile** file) {
  while (ahead->next < ahead->count && !ahead->paths[ahead->next]) ++ahead->next;
  if (ahead->next >= ahead->count || std::strcmp(ahead->paths[ahead->next], path) != 0) return false;
  *file = static_cast<JpegFile*>(takeWorkAheadResult(ahead->work, ahead->next++));
  return true;
}
}  // namespace

bool BeginMetadataExport(MetadataExport* run, const char* outputPath, int32_t codePageClass, const char* linkFolder) {
  InitExportTable(&run->table);
  run->ahead = nullptr;
  run->style = ExportStyle{ExportFormatOf(outputPath), codePageClass, linkFolder};
  run->table.wholeValues = run->style.format == ExportFormatCsv;  // a spreadsheet takes values whole
  if (!OpenExportFile(&run->output, outputPath)) return false;
  WriteExportPreamble(&run->output.sink, run->style);
  return true;
}

void ReadMetadataExportAhead(MetadataExport* run, const char* const* paths, int count) {
  stopAhead(run);
  int threads = workAheadThreads(ExportReadThreads);
  if (!paths || count < 2 || threads < 2) return;
  // Short of memory anywhere here: no read-ahead, the files are read as they are added.
  ExportReadAhead* ahead = static_cast<ExportReadAhead*>(std::calloc(1, sizeof(ExportReadAhead)));
  if (!ahead) return;
  ahead->paths = static_cast<char**>(std::calloc(static_cast<size_t>(count), sizeof(char*)));
  if (!ahead->paths) return freeAhead(ahead);
  ahead->count = count;
  ahead->codePageClass = run->style.codePageClass;
  for (int i = 0; i < count; ++i) {
    if (!paths[i]) continue;
    size_t length = std::strlen(paths[i]) + 1;
    ahead->paths[i] = static_cast<char*>(std::malloc(length));
    if (!ahead->paths[i]) return freeAhead(ahead);
    std::memcpy(ahead->paths[i], paths[i], length);
  }
  ahead->work = startWorkAhead(count, threads, threads * ExportReadWindow, loadAheadJob, discardAhead, ahead);
  if (!ahead->work) return freeAhead(ahead);
  run->ahead = ahead;
}

void AddMetadataExportFile(MetadataExport* run, const char* path) {
  JpegFile* file = nullptr;
  if (!run->ahead || !takeAhead(run->ahead, path, &file)) file = LoadExportFile(path, run->style.codePageClass);
  AddLoadedExportFile(&run->table, path, file);
}

bool FinishMetadataExport(MetadataExport* run, bool targetsCollected) {
  stopAhead(run);
  if (targetsCollected) WriteExportTable(&run->output.sink, run->style, &run->table);
  ClearExportTable(&run->table);
  WriteExportClosing(&run->output.sink, run->style, targetsCollected);
  return CloseExportFile(&run->output);
}
