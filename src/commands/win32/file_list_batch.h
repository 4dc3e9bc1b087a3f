// The rename and file-time operations on the main window's file list: the targets of the
// FileList in the CurrentFolder walked with the one-bar progress window, the list rewritten in
// place at the end, and the per-file error boxes those operations show.
#pragma once
#include <windows.h>

#include "batch/win32/batch_runner.h"
#include "uikit/texts.h"

// Work on all the targets before the walk (a plan that needs every name), with the progress
// window already open; the paths in the walk's order.
typedef void (*BatchPrepare)(char** paths, int count, void* context);
// Collects the FileList's targets (optionally sorted for renumbering), runs `prepare` when given,
// walks them over the main window and refreshes the list in place. False when the targets could
// not be collected.
bool RunOnFileList(BatchStep step, void* context, bool sortForRenumbering = false, BatchPrepare prepare = nullptr);

// What the user answered a per-file error box.
enum BatchAnswer : int { AnswerGoOn, AnswerRetry, AnswerStop };
// The error box of a file: text `text` under the file's full path, with the buttons of `flags`
// (MB_OK, MB_OKCANCEL or MB_ABORTRETRYIGNORE) and the error icon. Abort and Cancel stop the walk.
BatchAnswer AskAboutFile(const char* path, TextId text, UINT flags);
