// The window's metadata export: the batch frame walks the target paths and each file becomes a
// row of the same portable export the command line runs, so both write the same bytes.
#include "commands/win32/export_list.h"

#include <cstdio>

#include "batch/metadata_export.h"
#include "batch/win32/batch_runner.h"
#include "resources/text_ids.h"
#include "shell/win32/shell_services.h"
#include "shell/win32/shell_state.h"
#include "uikit/texts.h"
#include "uikit/win32/message_box.h"

namespace {
bool exportStep(const char* path, int, int, void* context) {
  AddMetadataExportFile(static_cast<MetadataExport*>(context), path);
  return true;
}
}  // namespace

bool ExportMetadataList(const char* outputPath) {
  MetadataExport run;
  // The file is created before any target is read; its preamble is written at once.
  if (!BeginMetadataExport(&run, outputPath, CodePageClass)) return false;
  char** paths = nullptr;
  int count = 0;
  bool collected = CollectTargetPaths(FileList, CurrentFolder, &paths, &count);
  if (collected) {
    ReadMetadataExportAhead(&run, paths, count);  // read on worker threads, rows added here
    HWND window = OpenProgressWindow(MainWindow, ProgressOneBar);
    WalkTargetPaths(window, paths, count, exportStep, &run);
    CloseProgressWindow(MainWindow, window);
    FreeTargetPaths(paths, count);
  }
  // The export changes no file: the file list is not refreshed.
  return FinishMetadataExport(&run, collected);
}

void ExportFlow() {
  char name[1024] = "";
  char filter[TextBufferSize];
  std::snprintf(filter, sizeof filter, "%s", LoadText(TextExportFilter));
  if (!AskFileName(MainWindow, name, 1023, filter, TextExportTitle, false)) return;
  if (!ExportMetadataList(name)) {
    ShowMessageBox(AppInstance, MainWindow, LoadText(TextCannotWrite), LoadText(TextError), MB_OK | MB_ICONERROR);
  }
}
