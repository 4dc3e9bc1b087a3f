// The EXIF commands of the main window: "Save to file..." writes the selected file's EXIF block to
// a ".xif" file, "Copy to clipboard" puts it on the clipboard under the "ExifData" format (one zero
// byte after it), which enables "Replace from clipboard"; the two replace commands rewrite the
// selected file from its temporary copy with a block from a ".xif" file or from the clipboard.
#include "commands/win32/exif_commands.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands/win32/temp_copy.h"
#include "commands/win32/transform_command.h"
#include "exif/exif_transfer.h"
#include "jpeg/jpeg_file.h"
#include "resources/text_ids.h"
#include "shell/win32/control_table.h"
#include "shell/win32/main_window.h"
#include "shell/win32/metadata_list.h"
#include "shell/win32/shell_services.h"
#include "shell/win32/shell_state.h"
#include "uikit/texts.h"
#include "uikit/win32/message_box.h"

namespace {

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

// Question 621: true when answered Yes.
bool confirmReplace() {
  return ShowMessageBox(AppInstance, MainWindow, LoadText(TextReallyReplace), LoadText(TextPrompt),
                        MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Steps 3-5 of both replace flows: `replace` writes SelectedPath from the copy at `source`.
template <typename Replace>
bool replaceSelectedExif(Replace replace) {
  JpegFile* file = fileForCommand();
  if (!file) return false;
  TempCopy copy;
  if (!PrepareTempCopy(SelectedPath, &copy)) {
    destroyJpegFile(file);
    ReportTempCopyFailure(SelectedPath, copy, MB_OK);
    return false;
  }
  SafeWriteOutcome outcome{SafeWriteOk, 0};
  const bool ok = replace(file, copy.path, &outcome);
  const int code = file->error;
  destroyJpegFile(file);
  FinishRewrite(SelectedPath, &copy, ok);
  if (ok) {
    ShowFileInfo(SelectedPath, MetadataList);
  } else {
    ReportRewriteFailure(SelectedPath, code, outcome);
  }
  return ok;
}

}  // namespace

bool ReplaceSelectedExifFromFile(const char* xifPath) {
  return replaceSelectedExif([xifPath](JpegFile* file, const char* source, SafeWriteOutcome* outcome) {
    return replaceExifFromFile(file, source, SelectedPath, xifPath, outcome);
  });
}

bool ReplaceSelectedExifFromBlock(const uint8_t* block, size_t size) {
  return replaceSelectedExif([block, size](JpegFile* file, const char* source, SafeWriteOutcome* outcome) {
    return replaceExifFromMemory(file, source, SelectedPath, block, size, outcome);
  });
}

size_t ClipboardExifLength(const uint8_t* data, size_t size) {
  return size > 0 && data[size - 1] == 0 ? size - 1 : size;
}

void ReplaceExifFromFileFlow() {
  if (!confirmReplace()) return;
  char filter[TextBufferSize];
  std::snprintf(filter, sizeof filter, "%s", LoadText(TextExifFilter));
  if (!AskFileName(MainWindow, exifFileName, ShellPathSize - 1, filter, TextLoadExifTitle, true)) return;
  ReplaceSelectedExifFromFile(exifFileName);
}

void ReplaceExifFromClipboardFlow() {
  if (!confirmReplace()) return;
  if (!OpenClipboard(MainWindow)) return;
  HGLOBAL data = GetClipboardData(ExifClipboardFormat);
  const uint8_t* bytes = data ? static_cast<const uint8_t*>(GlobalLock(data)) : nullptr;
  if (bytes) {
    ReplaceSelectedExifFromBlock(bytes, ClipboardExifLength(bytes, GlobalSize(data)));
    GlobalUnlock(data);
  }
  CloseClipboard();
}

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
