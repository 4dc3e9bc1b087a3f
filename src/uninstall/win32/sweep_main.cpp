// The cleanup program _sweep.exe: no window, no texts, no resources. Started by the uninstaller
// as it ends, it deletes the paths it is given (retrying while the uninstaller still holds its
// own file) and then removes the folder of each when that folder holds only empty folders.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "uninstall/cleanup_command.h"
#include "uninstall/win32/folder_removal.h"

namespace {

enum : int {
  DeleteAttempts = 10,
  DeleteRetryMs = 100,
};

// Leaves the installation folder: the current directory becomes the root of its drive.
void leaveInstallationFolder() {
  char current[MAX_PATH + 1] = "";
  if (GetCurrentDirectoryA(MAX_PATH, current) == 0) return;
  char drive = current[0];
  if (drive >= 'A' && drive <= 'Z') drive = static_cast<char>(drive - 'A' + 'a');
  const char root[4] = {drive, ':', '\\', 0};
  SetCurrentDirectoryA(root);
}

// Deletes `path`, trying again after 100 ms while it fails for any reason but a missing file,
// path or invalid name; at most 10 tries.
void deleteWithRetries(const char* path) {
  for (int attempt = 1; attempt <= DeleteAttempts; ++attempt) {
    if (DeleteFileA(path)) return;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME) return;
    if (attempt < DeleteAttempts) Sleep(DeleteRetryMs);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  leaveInstallationFolder();
  for (int i = 1; i < __argc; ++i) {
    char* path = __argv[i];
    if (!*path) continue;
    decodeCleanupArgument(path);
    deleteWithRetries(path);
  }
  for (int i = 1; i < __argc; ++i) {
    char* path = __argv[i];
    if (!*path) continue;
    if (char* slash = std::strrchr(path, '\\')) {
      *slash = 0;
      RemoveEmptyFolderTree(path);
    }
  }
  return 0;
}
