// The transform command over the file list's target files: for each, the temporary copy as the
// transform's source, the file itself replaced through the safe write path, then its times and
// attributes restored or, on failure, the copy's bytes made sure of and the error shown.
#include "commands/win32/transform_command.h"

#include <cstdio>
#include <string>

#include "batch/win32/batch_runner.h"
#include "jpeg/jpeg_file.h"
#include "resources/text_ids.h"
#include "shell/error_text.h"
#include "shell/win32/control_ids.h"
#include "shell/win32/display_panes.h"
#include "shell/win32/metadata_list.h"
#include "shell/win32/shell_services.h"
#include "shell/win32/shell_state.h"
#include "transform/coefficient_store.h"
#include "transform/transform.h"
#include "transform/transform_upright.h"
#include "uikit/texts.h"
#include "uikit/win32/message_box.h"

namespace {

// `text`, the system's reason in parentheses when there is one.
std::string withReason(const char* text, DWORD systemError) {
  std::string message = text;
  const char* reason = systemError ? systemErrorText(static_cast<int32_t>(systemError)) : "";
  if (*reason) message = message + " (" + reason + ")";
  return message;
}

int showError(const char* path, const std::string& text, UINT buttons = MB_OK) {
  return ShowMessageBox(AppInstance, MainWindow, text.c_str(), path ? path : LoadText(TextError), buttons | MB_ICONERROR);
}

enum : DWORD { ProgressStepMs = 40 };
DWORD lastStep = 0;      // when TransformProgress last drained the queue
int stagePosition = -1;  // the stage bar's position as last set

struct TransformRun {
  TransformFlags flags;     // the button's transform, as the engine takes it
  bool upright;             // instead: each file's own transform by its EXIF orientation, trimmed
  HWND window;              // the two-bar progress window, null when its resource is missing
  CoefficientStore* store;  // the whole run's coefficient memory (null: one per file)
  int turned;               // upright: the files turned (the others were upright already)
};

// The engine's call for one file of the run; false with the error code. An upright run says when
// a file lost its thumbnail.
bool transformFromCopy(JpegFile* file, const char* copy, const char* path, TransformRun* run, SafeWriteOutcome* outcome) {
  if (!run->upright) return transformJpegFile(file, copy, path, run->flags, outcome, run->store);
  UprightResult result = UprightAlready;
  if (!transformUpright(file, copy, path, true, &result, outcome, run->store)) return false;
  ++run->turned;
  if (result == UprightTurnedWithoutThumbnail)
    ShowMessageBox(AppInstance, MainWindow, LoadText(TextThumbnailRemoved), path, MB_OK | MB_ICONINFORMATION);
  return true;
}

// An upright run passes over a file that is upright already (read from its copy: not written).
bool uprightAlready(JpegFile* file, const char* copy, const TransformRun& run) {
  return run.upright && !uprightTransformOf(file, copy) && file->error == JpegErrorNone;
}

// Transforms one target file; false ends the run (a box answered with Abort).
bool transformOneFile(const char* path, TransformRun& run) {
  for (;;) {
    SetProgressBar(run.window, ProgressStageBar, 0);
    stagePosition = 0;
    JpegFile* file = createJpegFile();
    if (!file) return true;
    file->codePage = CodePageClass;
    TempCopy copy;
    if (!PrepareTempCopy(path, &copy)) {
      destroyJpegFile(file);
      const int answer = ReportTempCopyFailure(path, copy, MB_ABORTRETRYIGNORE);
      if (answer == IDRETRY) continue;
      return answer != IDABORT;
    }
    if (PumpAndCheckAbort(run.window)) {  // Cancel during the copy: the file is not begun
      destroyJpegFile(file);
      ReleaseTempCopy(&copy);
      DeleteFileA(copy.path);
      return true;
    }
    if (uprightAlready(file, copy.path, run)) {  // its times put back after the copy's reading
      destroyJpegFile(file);
      FinishRewrite(path, &copy, true);
      return true;
    }
    file->ProgressCallback = TransformProgress;
    file->progressUser = reinterpret_cast<uintptr_t>(run.window);
    SafeWriteOutcome outcome{SafeWriteOk, 0};
    const bool ok = transformFromCopy(file, copy.path, path, &run, &outcome);
    const int code = file->error;
    destroyJpegFile(file);
    FinishRewrite(path, &copy, ok);
    if (!ok) ReportRewriteFailure(path, code, outcome);
    return true;
  }
}

// The step of the batch frame's walk: one file of the run.
bool transformStep(const char* path, int, int, void* run) {
  return transformOneFile(path, *static_cast<TransformRun*>(run));
}

}  // namespace

bool TransformProgress(uintptr_t user, int stage, int percent) {
  HWND window = reinterpret_cast<HWND>(user);
  // The engine calls once per MCU row, and the bar paints itself at every new position: the bar
  // follows and the queue is drained at most every ProgressStepMs, except that a position in
  // another quarter than the bar's (0-24, 25-49, 50-74, 75-99, 100: each stage's halves and the
  // end) is always shown. Engines that code in parallel report rows in steps, so a quarter may be
  // crossed without its first position ever being reported.
  const int position = stage * 50 + percent / 2;
  const DWORD now = ProgressMilliseconds();
  const bool due = now - lastStep >= ProgressStepMs;
  // A table the output lacks a code in has the engine count the symbols and code again, reporting
  // the encoding from its start: the bar stays where it is until the new pass passes it.
  const bool back = position >= 50 && position < stagePosition;
  if (position != stagePosition && !back && (due || position / 25 != stagePosition / 25)) {
    SetProgressBar(window, ProgressStageBar, position);
    stagePosition = position;
  }
  if (!due) return AbortRequested == 0;  // Cancel is noticed at the next drain
  lastStep = now;
  return !PumpAndCheckAbort(window);
}

namespace {
bool runOnTargets(TransformRun& run) {
  char** paths = nullptr;
  int count = 0;
  if (!CollectTargetPaths(FileList, CurrentFolder, &paths, &count)) return false;
  run.window = OpenProgressWindow(MainWindow, ProgressTwoBars);
  run.store = createCoefficientStore();
  WalkTargetPaths(run.window, paths, count, transformStep, &run);
  CloseProgressWindow(MainWindow, run.window);
  destroyCoefficientStore(run.store);
  FreeTargetPaths(paths, count);
  if (Preview && DisplayFlags.preview) loadPreview(Preview, SelectedPath);
  ShowFileInfo(SelectedPath, MetadataList);
  if (DisplayFlags.histogram && SelectedPath[0]) ShowSelectedHistogram();  // a negative changes it
  return true;
}
}  // namespace

bool TransformSelectedFiles(TransformFlags flags) {
  TransformRun run{flags, false, nullptr, nullptr, 0};
  return runOnTargets(run);
}

bool RotateSelectedByOrientation() {
  TransformRun run{TransformFlags{}, true, nullptr, nullptr, 0};
  if (!runOnTargets(run)) return false;
  if (!run.turned) ShowMessageBox(AppInstance, MainWindow, LoadText(TextAlreadyUpright), LoadText(TextRotateByOrientation),
                                  MB_OK | MB_ICONINFORMATION);
  return true;
}

const TransformButton TransformButtons[TransformCommandCount] = {
    {IdMirrorX, &TransformCommands[TransformCommandMirrorX]},
    {IdMirrorY, &TransformCommands[TransformCommandMirrorY]},
    {IdRotateRight, &TransformCommands[TransformCommandRotateRight]},
    {IdRotate180, &TransformCommands[TransformCommandRotate180]},
    {IdRotateLeft, &TransformCommands[TransformCommandRotateLeft]},
    {IdNegative, &TransformCommands[TransformCommandNegative]},
};

const TransformCommand* TransformCommandOfButton(int id) {
  for (const TransformButton& button : TransformButtons)
    if (button.id == id) return button.command;
  return nullptr;
}

bool RunTransformCommand(int id) {
  const TransformCommand* command = TransformCommandOfButton(id);
  if (!command) return false;
  TransformSelectedFiles(command->flags);
  return true;
}

int ReportTempCopyFailure(const char* path, const TempCopy& copy, UINT buttons) {
  TextId text = TextTempCopyNotMade;
  if (copy.failure == TempCopySourceUnreadable) text = jpegErrorText(JpegErrorOpenImage);
  if (copy.failure == TempCopyStateUnread) text = TextStateUnread;
  return showError(path, withReason(LoadText(text), copy.systemError), buttons);
}

int ReportRewriteFailure(const char* path, int code, const SafeWriteOutcome& outcome) {
  // A read-only file is refused before anything is written; it says what opening it for writing says.
  if (outcome.failure == SafeWriteReadOnly) return ReportJpegError(path, JpegErrorOpenImage);
  if (outcome.failure != SafeWriteOk || code == JpegErrorWrite) return ReportSafeWriteFailure(path, outcome);
  if (code == JpegErrorExifMarker) return showError(path, LoadText(TextBlockTooLong));
  return ReportJpegError(path, code);
}

void FinishRewrite(const char* path, TempCopy* copy, bool rewritten) {
  if (rewritten) {
    if (!RestoreFileState(path, copy)) showError(path, LoadText(TextStateNotRestored));
    return;
  }
  if (!PutTempCopyBack(path, copy)) {
    char text[TextBufferSize];
    std::snprintf(text, sizeof text, LoadText(TextNotPutBack), copy->path);
    showError(path, text);
  }
}
