// The one rename of the batch operations and the command line on Windows. Some file systems
// take the rename of a file onto its own name in another letter case as done without changing
// anything, so such a rename takes two steps; a failed second step puts the old name back.
#include "batch/win32/file_rename.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

bool renameCaseOnly(const char* path, const char* newPath) {
  char step[MAX_PATH + 16];
  for (int k = 0; k < 100; ++k) {
    const int n = std::snprintf(step, sizeof step, "%s.%d~", path, k);
    if (n < 0 || n >= static_cast<int>(sizeof step)) return false;
    if (GetFileAttributesA(step) != INVALID_FILE_ATTRIBUTES) continue;
    if (!MoveFileA(path, step)) return false;
    if (MoveFileA(step, newPath)) return true;
    const DWORD error = GetLastError();
    MoveFileA(step, path);
    SetLastError(error);
    return false;
  }
  SetLastError(ERROR_ALREADY_EXISTS);
  return false;
}

}  // namespace

bool RenameWithoutReplacing(const char* path, const char* newPath) {
  if (std::strcmp(path, newPath) != 0 && lstrcmpiA(path, newPath) == 0) return renameCaseOnly(path, newPath);
  return MoveFileA(path, newPath) != 0;
}
