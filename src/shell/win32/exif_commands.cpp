// The EXIF commands of the main window that need no temporary copy: "Save to file..." writes the
// selected file's EXIF block to a ".xif" file, "Copy to clipboard" puts it on the clipboard under
// the "ExifData" format (one zero byte after it), which enables "Replace from clipboard".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "exif/exif_transfer.h"
#include "jpeg/jpeg_file.h"
#include "shell/win32/control_table.h"
#include "shell/win32/main_window.h"
#include "shell/win32/pending_features.h"
#include "shell/win32/shell_services.h"
#include "shell/win32/shell_state.h"
#include "uikit/texts.h"

namespace {

enum : TextId { TextSaveExifTitle = 476, TextExifFilter = 480 };

char exifFileName[ShellPathSize];  // shared by "Save to file..." and "Replace from file...", kept between uses

JpegFile* fileForCommand() {
  JpegFile* file = createJpegFile();
  if (file) file->codePage = CodePageClass;
  return file;
}

// Puts `size` bytes and a zero byte on the clipboard under ExifClipboardFormat.
bool putOnClipboard(const uint8_t* block, size_t size) {
  if (!OpenClipboard(MainWindow)) return false;
  EmptyClipboard();
  bool put = false;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size + 1);
  if (memory) {
    void* target = GlobalLock(memory);
    if (target) {
      std::memcpy(target, block, size);
      GlobalUnlock(memory);
      put = SetClipboardData(ExifClipboardFormat, memory) != nullptr;
    }
    if (!put) GlobalFree(memory);  // a block that could not be filled is not offered
  }
  CloseClipboard();
  return put;
}

}  // namespace

void SaveExifFlow() {
  char filter[TextBufferSize];
  std::snprintf(filter, sizeof filter, "%s", LoadText(TextExifFilter));
  if (!AskFileName(MainWindow, exifFileName, ShellPathSize - 1, filter, TextSaveExifTitle, false)) return;
  JpegFile* file = fileForCommand();
  if (!file) return;
  SafeWriteOutcome outcome{SafeWriteOk, 0};
  if (!saveExifBlock(file, SelectedPath, exifFileName, &outcome))
    ReportFileFailure(SelectedPath, exifFileName, file->error, outcome);  // the .xif's own path when it failed
  destroyJpegFile(file);
}

void CopyExifFlow() {
  JpegFile* file = fileForCommand();
  if (!file) return;
  uint8_t* block = nullptr;
  size_t size = 0;
  if (!readExifBlock(file, SelectedPath, &block, &size)) ReportJpegError(SelectedPath, file->error);
  destroyJpegFile(file);
  if (!block) return;
  if (putOnClipboard(block, size)) {
    ExifOnClipboard = true;
    EnableWindow(TabPageControl(IdReplaceExifClipboard), TRUE);
  }
  std::free(block);
}
