// The metadata changes of the window: the temporary copy of commands/win32/temp_copy.h as the
// source, the file itself replaced through the safe write path by the metadata rewrite, then its
// times and attributes restored or, on failure, the copy's bytes made sure of and the error shown.
#include "commands/win32/metadata_commands.h"

#include "batch/exif_dates.h"
#include "commands/win32/file_list_batch.h"
#include "commands/win32/transform_command.h"
#include "metadata/location_strip.h"
#include "resources/text_ids.h"
#include "shell/win32/metadata_list.h"
#include "shell/win32/shell_state.h"
#include "uikit/win32/message_box.h"

namespace {

// One rewrite of `path` from its temporary copy (source) to the file (destination).
typedef bool (*Rewrite)(JpegFile* file, const char* source, const char* destination, void* context,
                        bool* changed, SafeWriteOutcome* outcome);

// What became of one file.
enum RewriteEnd : int {
  RewriteDone,       // rewritten, or found with nothing to change
  RewriteNothing,    // the rewrite refused with the tolerated code: left as it was, no box
  RewriteFailed,     // left as it was, and the box said why
  RewriteStopped,    // the user ended the walk
};

// Copies, rewrites and finishes one file; `tolerated` (or null) says which codes leave the file
// as it was without a box (nothing to change).
RewriteEnd rewriteFromCopy(const char* path, Rewrite rewrite, void* context, bool* changed, bool (*tolerated)(int)) {
  for (;;) {
    TempCopy copy;
    if (!PrepareTempCopy(path, &copy)) {
      const int answer = ReportTempCopyFailure(path, copy, MB_ABORTRETRYIGNORE);
      if (answer == IDRETRY) continue;
      return answer == IDABORT ? RewriteStopped : RewriteFailed;
    }
    JpegFile* file = createJpegFile();
    if (!file) {
      ReleaseTempCopy(&copy);
      DeleteFileA(copy.path);
      return RewriteFailed;
    }
    file->codePage = CodePageClass;
    SafeWriteOutcome outcome{SafeWriteOk, 0};
    const bool ok = rewrite(file, copy.path, path, context, changed, &outcome);
    const int code = file->error;
    destroyJpegFile(file);
    const bool nothing = !ok && tolerated && tolerated(code) && outcome.failure == SafeWriteOk;  // nothing written
    FinishRewrite(path, &copy, ok || nothing);
    if (ok) return RewriteDone;
    if (nothing) return RewriteNothing;
    ReportRewriteFailure(path, code, outcome);
    return RewriteFailed;
  }
}

bool stripRewrite(JpegFile* file, const char* source, const char* destination, void*, bool* changed,
                  SafeWriteOutcome* outcome) {
  return stripLocation(file, source, destination, changed, outcome, MetadataFromCopy);
}

bool datesRewrite(JpegFile* file, const char* source, const char* destination, void* context, bool* changed,
                  SafeWriteOutcome* outcome) {
  *changed = ChangeExifDatesInFile(file, source, destination, *static_cast<const ExifDateChange*>(context), nullptr,
                                   outcome, MetadataFromCopy);
  return *changed;
}

// A file without EXIF dates: the repair then changes only its time.
bool withoutDates(int code) { return code == JpegErrorNoExif || code == JpegErrorNoExifDate; }

bool locationStep(const char* path, int, int, void* anyLocation) {
  bool changed = false;
  const RewriteEnd end = rewriteFromCopy(path, stripRewrite, nullptr, &changed, nullptr);
  if (changed) *static_cast<bool*>(anyLocation) = true;
  return end != RewriteStopped;
}

}  // namespace

bool RemoveLocationFromFiles() {
  bool anyLocation = false;
  if (!RunOnFileList(locationStep, &anyLocation)) return false;
  ShowFileInfo(SelectedPath, MetadataList);
  if (!anyLocation) ShowMessageBox(AppInstance, MainWindow, LoadText(TextNoLocation), LoadText(TextRemoveLocation),
                                   MB_OK | MB_ICONINFORMATION);
  return true;
}

bool RepairExifDatesOfFile(const char* path, const int o[6], bool* keepTime) {
  ExifDateChange change{false, {}, ((int64_t(o[2]) * 24 + o[3]) * 60 + o[4]) * 60 + o[5], o[0], o[1]};
  bool changed = false;
  const RewriteEnd end = rewriteFromCopy(path, datesRewrite, &change, &changed, withoutDates);
  *keepTime = end == RewriteFailed || end == RewriteStopped;
  return end != RewriteStopped;
}
