// SweepPaths: the cleanup program's deletions, each retried while the uninstaller still holds
// its file, then the folder pass. The pause between two tries is SweepPause, Sleep by default.
#include "uninstall/win32/sweep.h"

#include <cstring>

#include "uninstall/cleanup_command.h"
#include "uninstall/win32/folder_removal.h"

namespace {

void sleepFor(DWORD ms) { Sleep(ms); }

// Deletes `path`, trying again after a pause while it fails for any reason but a missing file,
// path or invalid name; at most SweepDeleteAttempts tries.
void deleteWithRetries(const char* path) {
  for (int attempt = 1; attempt <= SweepDeleteAttempts; ++attempt) {
    if (DeleteFileA(path)) return;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME) return;
    if (attempt < SweepDeleteAttempts) SweepPause(SweepRetryMs);
  }
}

}  // namespace

SweepPauseFunction SweepPause = sleepFor;

void SweepPaths(int count, char** paths) {
  for (int i = 0; i < count; ++i) {
    char* path = paths[i];
    if (!*path) continue;
    decodeCleanupArgument(path);
    deleteWithRetries(path);
  }
  for (int i = 0; i < count; ++i) {
    char* path = paths[i];
    if (!*path) continue;
    if (char* slash = std::strrchr(path, '\\')) {
      *slash = 0;
      RemoveEmptyFolderTree(path);
    }
  }
}
