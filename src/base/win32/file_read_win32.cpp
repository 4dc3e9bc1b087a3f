// readFileAt on Windows: ReadFile at the offset an OVERLAPPED record gives, on the handle of the
// C runtime's file; partial reads go on where they stopped.
#include "base/file_read.h"

#include <io.h>
#include <windows.h>

bool readFileAt(FILE* file, int64_t offset, void* buffer, size_t count) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) return false;
  char* at = static_cast<char*>(buffer);
  while (count > 0) {
    OVERLAPPED place = {};
    place.Offset = static_cast<DWORD>(uint64_t(offset) & 0xFFFFFFFFu);
    place.OffsetHigh = static_cast<DWORD>(uint64_t(offset) >> 32);
    const DWORD want = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
    DWORD got = 0;
    if (!ReadFile(handle, at, want, &got, &place) || got == 0) return false;
    at += got;
    offset += got;
    count -= got;
  }
  return true;
}
