// The copy of the automatic download: one large buffer between ReadFile and WriteFile (the
// system's copy goes in 64 KiB steps, which costs most of its time under emulation), the new
// file made with CREATE_NEW so that an existing one is never opened, and a failed copy deleted.
#include "batch/win32/new_file_copy.h"

#include <cstdlib>

namespace {
const DWORD BufferSize = 256u << 10;
// Taken once and kept: fresh pages for every file would cost more than the copy itself.
char* copyBuffer = nullptr;

bool copyBytes(HANDLE in, HANDLE out, char* buffer, CopyProgress progress, void* user) {
  for (;; progress ? progress(user) : void()) {
    DWORD got = 0;
    if (!ReadFile(in, buffer, BufferSize, &got, nullptr)) return false;
    if (got == 0) return true;
    DWORD put = 0;
    if (!WriteFile(out, buffer, got, &put, nullptr)) return false;
    if (put != got) {
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
  }
}
}  // namespace

bool CopyToNewFile(const char* source, const char* destination, CopyProgress progress, void* user) {
  HANDLE in = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                          nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  const DWORD attributes = GetFileAttributesA(source);
  HANDLE out = CreateFileA(destination, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    CloseHandle(in);
    SetLastError(error);
    return false;
  }
  if (!copyBuffer) copyBuffer = static_cast<char*>(std::malloc(BufferSize));
  char* buffer = copyBuffer;
  FILETIME written;
  bool ok = buffer && GetFileTime(in, nullptr, nullptr, &written) && copyBytes(in, out, buffer, progress, user) &&
            SetFileTime(out, nullptr, nullptr, &written);
  DWORD error = ok ? 0 : (buffer ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY);
  if (!CloseHandle(out) && ok) {
    ok = false;
    error = GetLastError();
  }
  CloseHandle(in);
  if (ok && attributes != INVALID_FILE_ATTRIBUTES && attributes != FILE_ATTRIBUTE_NORMAL)
    SetFileAttributesA(destination, attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
  if (ok) return true;
  DeleteFileA(destination);  // made by this copy (CREATE_NEW): never a file that was there before
  SetLastError(error);
  return false;
}
