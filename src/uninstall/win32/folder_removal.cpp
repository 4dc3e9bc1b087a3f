// RemoveEmptyFolderTree: a depth-first walk that gives up at the first entry that is not a
// plain folder, so it never removes a file and never follows a junction (its attributes differ).
// Plain buffers only: the cleanup program links this file and stays small.
#include "uninstall/win32/folder_removal.h"

#include <windows.h>

#include <cstring>

namespace {

enum : size_t { FolderPathSize = 2 * MAX_PATH };

// `folder` + "\" + `name` into `out`; false when it does not fit.
bool joinPath(char* out, const char* folder, const char* name) {
  const size_t f = std::strlen(folder), n = std::strlen(name);
  if (f + 1 + n >= FolderPathSize) return false;
  std::memcpy(out, folder, f);
  out[f] = '\\';
  std::memcpy(out + f + 1, name, n + 1);
  return true;
}

}  // namespace

bool RemoveEmptyFolderTree(const char* folder) {
  char path[FolderPathSize];
  if (!joinPath(path, folder, "*.*")) return false;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path, &found);
  if (search != INVALID_HANDLE_VALUE) {
    bool plain = true;
    do {
      const char* name = found.cFileName;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      plain = found.dwFileAttributes == FILE_ATTRIBUTE_DIRECTORY && joinPath(path, folder, name) &&
              RemoveEmptyFolderTree(path);
    } while (plain && FindNextFileA(search, &found));
    FindClose(search);
    if (!plain) return false;
  }
  return RemoveDirectoryA(folder) != 0;
}
