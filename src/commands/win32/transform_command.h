// The transform buttons of the main window: one lossless transform over the file list's target
// files, each rewritten in place from its temporary copy, under the two-bar progress window.
#pragma once
#include <windows.h>

#include <cstdint>

#include "base/safe_write.h"
#include "commands/win32/temp_copy.h"
#include "transform/transform.h"

// The target files (the selection, or every file when none is selected) transformed one by one
// by the batch frame's walk in the two-bar progress window; a failure leaves its file as it was
// and shows why; Cancel ends the run after the current file (failing that file when pressed
// during it). The preview and the metadata list of SelectedPath are reloaded at the end; the file
// list is not refilled. False when the targets cannot be collected (nothing happens), else true.
bool TransformSelectedFiles(TransformFlags flags);
// The same with each file's own transform by its EXIF orientation (transform/transform_upright.h,
// partial edge blocks trimmed): files upright already are passed over, a lost thumbnail is said,
// and when no file needed turning one box says so.
bool RotateSelectedByOrientation();
// The six transform buttons of the main window: each button's id and the engine's command it
// applies.
struct TransformButton {
  int id;                           // IdMirrorX ... IdNegative (shell/win32/control_ids.h)
  const TransformCommand* command;  // its command-line name and flags in TransformCommands
};
extern const TransformButton TransformButtons[TransformCommandCount];
// The command of transform button `id`, or null for any other id.
const TransformCommand* TransformCommandOfButton(int id);
// The transform of button `id` applied to the file list's targets (TransformSelectedFiles);
// false for any other id.
bool RunTransformCommand(int id);

// The progress callback of a transform: bar 102 of the progress window `user` at
// stage * 50 + percent / 2, then the pump, both at most every 40 ms (a quarter mark is always
// shown at once); false (stop) when Cancel was pressed.
bool TransformProgress(uintptr_t user, int stage, int percent);

// Shows why no temporary copy of `path` was made (the file was left unchanged), with the buttons
// of `buttons` (MB_OK, MB_ABORTRETRYIGNORE); returns the button pressed.
int ReportTempCopyFailure(const char* path, const TempCopy& copy, UINT buttons);
// Shows, after a failed rewrite in place of `path` (left as it was), why it failed: a read-only
// file as "Cannot open image file", a failed write with the system's reason, a block too long for
// a segment, or the JpegError code's own message (none for an abort).
int ReportRewriteFailure(const char* path, int code, const SafeWriteOutcome& outcome);
// The ends of a rewrite in place: `rewritten` true restores the times and attributes (a box when
// that fails), false puts the copy back (a box naming the copy when that fails).
void FinishRewrite(const char* path, TempCopy* copy, bool rewritten);
