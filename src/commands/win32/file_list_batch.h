// The rename and file-time operations on the main window's file list: the targets of the
// FileList in the CurrentFolder walked with the one-bar progress window, the list rewritten in
// place at the end, and the per-file error boxes those operations show.
#pragma once
#include <windows.h>

#include "batch/win32/batch_runner.h"
#include "uikit/texts.h"

// Collects the FileList's targets (optionally sorted for renumbering), walks them over the main
// window and refreshes the list in place. False when the targets could not be collected.
bool RunOnFileList(BatchStep step, void* context, bool sortForRenumbering = false);

// What the user answered a per-file error box.
enum BatchAnswer : int { AnswerGoOn, AnswerRetry, AnswerStop };
// The error box of a file: text `text` under the file's full path, with the buttons of `flags`
// (MB_OK, MB_OKCANCEL or MB_ABORTRETRYIGNORE) and the error icon. Abort and Cancel stop the walk.
BatchAnswer AskAboutFile(const char* path, TextId text, UINT flags);
