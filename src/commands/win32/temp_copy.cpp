// The temporary copy of a file rewritten in place: made by our own copy loop into a handle that
// stays open, so that the copy cannot change under the rewrite; put back only through the safe
// write path, and only when the file no longer holds the copy's bytes.
#include "commands/win32/temp_copy.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/safe_write.h"

namespace {

const char TempCopyName[] = "__tmp.jpg";
enum : DWORD { CopyChunk = 1u << 20 };

bool fail(TempCopy* copy, TempCopyFailure failure) {
  copy->failure = failure;
  copy->systemError = GetLastError();
  ReleaseTempCopy(copy);
  return false;
}

// The temporary folder and "__tmp.jpg"; false when it does not fit.
bool tempCopyPath(char* path) {
  DWORD length = GetTempPathA(MAX_PATH, path);
  if (length == 0 || length >= MAX_PATH) return false;
  if (path[length - 1] != '\\') {
    if (length + 1 >= MAX_PATH) return false;
    path[length++] = '\\';
    path[length] = 0;
  }
  if (length + sizeof TempCopyName > MAX_PATH) return false;
  std::memcpy(path + length, TempCopyName, sizeof TempCopyName);
  return true;
}

// Reads exactly `size` bytes or reports failure (end of file included).
bool readAll(HANDLE h, void* buffer, DWORD size) {
  DWORD got = 0;
  return ReadFile(h, buffer, size, &got, nullptr) && got == size;
}

bool writeAll(HANDLE h, const void* buffer, DWORD size) {
  DWORD put = 0;
  return WriteFile(h, buffer, size, &put, nullptr) && put == size;
}

int64_t handleSize(HANDLE h) {
  LARGE_INTEGER size;
  return GetFileSizeEx(h, &size) ? size.QuadPart : -1;
}

bool rewind(HANDLE h) { return SetFilePointer(h, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER; }

// Copies `source` into `target` (both at their start) and checks that every byte arrived.
bool copyHandle(HANDLE source, HANDLE target, char* buffer) {
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(source, buffer, CopyChunk, &got, nullptr)) return false;
    if (got == 0) break;
    if (!writeAll(target, buffer, got)) return false;
  }
  return handleSize(source) == handleSize(target);
}

// True when the file at `path` holds exactly the bytes of the open copy.
bool sameAsCopy(const char* path, HANDLE copy) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool same = handleSize(file) == handleSize(copy) && rewind(copy);
  char* a = same ? static_cast<char*>(std::malloc(2 * CopyChunk)) : nullptr;
  same = same && a;
  for (int64_t left = same ? handleSize(file) : 0; same && left > 0;) {
    DWORD n = left > CopyChunk ? DWORD(CopyChunk) : DWORD(left);
    same = readAll(file, a, n) && readAll(copy, a + CopyChunk, n) && std::memcmp(a, a + CopyChunk, n) == 0;
    left -= n;
  }
  std::free(a);
  CloseHandle(file);
  return same;
}

// Writes the copy's bytes over `path` through the safe write path.
bool writeCopyOver(const char* path, HANDLE copy) {
  SafeWrite write;
  if (!beginSafeWrite(&write, path, SafeWriteDefaultWaitMs)) return false;
  char* buffer = static_cast<char*>(std::malloc(CopyChunk));
  bool ok = buffer && rewind(copy);
  while (ok) {
    DWORD got = 0;
    ok = ReadFile(copy, buffer, CopyChunk, &got, nullptr) != 0;
    if (!ok || got == 0) break;
    ok = std::fwrite(buffer, 1, got, write.stream) == got;
  }
  std::free(buffer);
  if (!ok) {
    abandonSafeWrite(&write);
    return false;
  }
  return commitSafeWrite(&write);
}

bool setTimes(const char* path, const TempCopy* copy) {
  HANDLE h = CreateFileA(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = SetFileTime(h, &copy->creation, &copy->lastAccess, &copy->lastWrite) != 0;
  CloseHandle(h);
  return ok;
}

bool setTimesAndAttributes(const char* path, const TempCopy* copy) {
  bool ok = setTimes(path, copy);
  return SetFileAttributesA(path, copy->attributes) && ok;
}

}  // namespace

bool PrepareTempCopy(const char* path, TempCopy* copy) {
  std::memset(copy, 0, sizeof *copy);
  copy->guard = INVALID_HANDLE_VALUE;
  if (!tempCopyPath(copy->path)) return fail(copy, TempCopyNotMade);
  // The times are read before the copy reads the file, so that the copy's reading is not among them.
  HANDLE source = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (source == INVALID_HANDLE_VALUE) return fail(copy, TempCopySourceUnreadable);
  copy->attributes = GetFileAttributesA(path);
  if (!GetFileTime(source, &copy->creation, &copy->lastAccess, &copy->lastWrite) ||
      copy->attributes == INVALID_FILE_ATTRIBUTES) {
    copy->systemError = GetLastError();
    CloseHandle(source);
    copy->failure = TempCopyStateUnread;
    return false;
  }
  // Read sharing only: a second program cannot open the copy for writing while it is held.
  copy->guard = CreateFileA(copy->path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (copy->guard == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    CloseHandle(source);
    SetLastError(error);
    return fail(copy, TempCopyNotMade);
  }
  char* buffer = static_cast<char*>(std::malloc(CopyChunk));
  bool copied = buffer && copyHandle(source, copy->guard, buffer);
  DWORD error = copied ? 0 : (buffer ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY);
  std::free(buffer);
  CloseHandle(source);
  if (!copied) {
    ReleaseTempCopy(copy);
    DeleteFileA(copy->path);  // an incomplete copy is no backup
    copy->failure = TempCopyNotMade;
    copy->systemError = error ? error : ERROR_WRITE_FAULT;
    return false;
  }
  SetFileAttributesA(copy->path, copy->attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
  return true;
}

bool RestoreFileState(const char* path, TempCopy* copy) {
  bool ok = setTimesAndAttributes(path, copy);
  ReleaseTempCopy(copy);
  DeleteFileA(copy->path);
  return ok;
}

bool PutTempCopyBack(const char* path, TempCopy* copy) {
  bool ok = copy->guard != INVALID_HANDLE_VALUE;
  if (ok && sameAsCopy(path, copy->guard)) {
    setTimes(path, copy);  // the access time our reading moved; a read-only file may refuse, and keeps its own
  } else {
    ok = ok && writeCopyOver(path, copy->guard) && setTimesAndAttributes(path, copy);
  }
  ReleaseTempCopy(copy);
  return ok;
}

void ReleaseTempCopy(TempCopy* copy) {
  if (copy->guard != INVALID_HANDLE_VALUE) CloseHandle(copy->guard);
  copy->guard = INVALID_HANDLE_VALUE;
}
