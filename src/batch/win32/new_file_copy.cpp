// The copy of the automatic download: one reused buffer between ReadFile and WriteFile (the
// system's copy goes in 64 KiB steps, which costs most of its time under emulation), the new
// file made with CREATE_NEW so that an existing one is never opened, and a failed copy deleted.
// Per file it asks the system as little as it can: one query of the source's handle for its
// attributes and times, the attributes given to the new file as it is made.
#include "batch/win32/new_file_copy.h"

#include <cstdlib>

namespace {
// Measured under Wine: 256 KiB stays in the processor's cache; 1-8 MiB copy slower.
const DWORD BufferSize = CopyBufferSize;
// Taken once and kept: fresh pages for every file would cost more than the copy itself.
char* copyBuffer = nullptr;
const DWORD CopiedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                               FILE_ATTRIBUTE_ARCHIVE;

bool copyBytes(HANDLE in, HANDLE out, char* buffer, CopyProgress progress, void* user) {
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in, buffer, BufferSize, &got, nullptr)) return false;
    if (got == 0) return true;
    DWORD put = 0;
    if (!WriteFile(out, buffer, got, &put, nullptr)) return false;
    if (put != got) {
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
    if (progress && !progress(user)) {
      SetLastError(ERROR_CANCELLED);
      return false;
    }
  }
}

// The attributes the new file is made with: those of the source except read-only, which would
// keep the copy from being written through its own handle and is set when it is complete.
DWORD creationAttributes(DWORD source) {
  const DWORD kept = source & CopiedAttributes & ~FILE_ATTRIBUTE_READONLY;
  return kept ? kept : FILE_ATTRIBUTE_NORMAL;
}
}  // namespace

bool CopyToNewFile(const char* source, const char* destination, CopyProgress progress, void* user) {
  if (!copyBuffer) copyBuffer = static_cast<char*>(std::malloc(BufferSize));
  if (!copyBuffer) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  return CopyToNewFileWith(source, destination, copyBuffer, progress, user);
}

bool CopyToNewFileWith(const char* source, const char* destination, char* buffer, CopyProgress progress,
                       void* user) {
  HANDLE in = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                          nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(in, &info)) {
    const DWORD error = GetLastError();
    CloseHandle(in);
    SetLastError(error);
    return false;
  }
  const DWORD attributes = creationAttributes(info.dwFileAttributes);
  HANDLE out = CreateFileA(destination, GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    CloseHandle(in);
    SetLastError(error);
    return false;
  }
  bool ok = copyBytes(in, out, buffer, progress, user) && SetFileTime(out, nullptr, nullptr, &info.ftLastWriteTime);
  DWORD error = ok ? 0 : GetLastError();
  if (!CloseHandle(out) && ok) {
    ok = false;
    error = GetLastError();
  }
  CloseHandle(in);
  if (ok && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
    SetFileAttributesA(destination, info.dwFileAttributes & CopiedAttributes);
  }
  if (ok) return true;
  DeleteFileA(destination);  // made by this copy (CREATE_NEW): never a file that was there before
  SetLastError(error);
  return false;
}
