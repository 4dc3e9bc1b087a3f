// The window's metadata export: the batch frame walks the target paths and each file becomes a
// row of the same portable export the command line runs, so both write the same bytes.
#include "commands/win32/export_list.h"

#include <cstdio>
#include <string>

#include "batch/metadata_export.h"
#include "batch/win32/batch_runner.h"
#include "resources/text_ids.h"
#include "shell/error_text.h"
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

bool ExportMetadataList(const char* outputPath, SafeWriteOutcome* outcome) {
  MetadataExport run;
  // The write begins before any target is read; its preamble is written at once.
  if (!BeginMetadataExport(&run, outputPath, CodePageClass)) {
    reportSafeWriteOutcome(&run.output.write, outcome);
    return false;
  }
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
  // The export changes no file of the list: the file list is not refreshed.
  bool written = FinishMetadataExport(&run, collected);
  reportSafeWriteOutcome(&run.output.write, outcome);
  return written;
}

void ExportFlow() {
  char name[1024] = "";
  char filter[TextBufferSize];
  std::snprintf(filter, sizeof filter, "%s%s", LoadText(TextExportFilter), LoadText(TextExportFilterCsv));
  if (!AskFileName(MainWindow, name, 1023, filter, TextExportTitle, false)) return;
  SafeWriteOutcome outcome{SafeWriteOk, 0};
  if (!ExportMetadataList(name, &outcome)) {
    // The refusal's own text, or the system's reason of a failed write.
    std::string text = LoadText(TextCannotWrite);
    std::string reason = outcome.failure != SafeWriteOk && outcome.failure != SafeWriteFailed
                             ? LoadText(SafeWriteFailureText(outcome.failure))
                             : systemErrorText(outcome.systemError);
    if (!reason.empty()) text += " (" + reason + ")";
    ShowMessageBox(AppInstance, MainWindow, text.c_str(), LoadText(TextError), MB_OK | MB_ICONERROR);
  }
}
