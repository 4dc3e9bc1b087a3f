// The frame of the rename and time operations over the file list of the main window.
#include "commands/win32/file_list_batch.h"

#include "batch/rename_rules.h"
#include "shell/win32/file_list.h"
#include "shell/win32/shell_state.h"
#include "uikit/win32/message_box.h"

bool RunOnFileList(BatchStep step, void* context, bool sortForRenumbering, BatchPrepare prepare) {
  char** paths = nullptr;
  int count = 0;
  if (!CollectTargetPaths(FileList, CurrentFolder, &paths, &count)) return false;
  if (sortForRenumbering) SortForRenumbering(paths, count);
  HWND window = OpenProgressWindow(MainWindow, ProgressOneBar);
  if (prepare) prepare(paths, count, context);
  WalkTargetPaths(window, paths, count, step, context);
  CloseProgressWindow(MainWindow, window);
  FreeTargetPaths(paths, count);
  FillFileList(FileList, CurrentFolder, true);
  return true;
}

BatchAnswer AskAboutFile(const char* path, TextId text, UINT flags) {
  const int answer = ShowMessageBox(AppInstance, MainWindow, LoadText(text), path, flags | MB_ICONERROR);
  if (answer == IDRETRY) return AnswerRetry;
  return answer == IDABORT || (answer == IDCANCEL && (flags & 7) == MB_OKCANCEL) ? AnswerStop : AnswerGoOn;
}
