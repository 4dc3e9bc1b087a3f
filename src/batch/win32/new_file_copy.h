// Copying a file to a name that must not exist yet, as CopyFileA with fail-if-exists does (the
// bytes, the last write time, the attributes), with large buffers, and without leaving a partial
// copy behind when the copy fails half way.
#pragma once
#include <windows.h>

// Called between the blocks of a copy (every 256 KiB), for a progress display; false ends the
// copy there (GetLastError ERROR_CANCELLED, the unfinished copy deleted).
typedef bool (*CopyProgress)(void* user);

// Copies `source` to the new file `destination`. False when `destination` exists (it is not
// touched; GetLastError is ERROR_FILE_EXISTS) or the copy fails (a full disk, a read error): then
// the unfinished copy is deleted and GetLastError tells why. `progress` may be null.
bool CopyToNewFile(const char* source, const char* destination, CopyProgress progress, void* user);
// The same with a buffer of the caller's (of CopyBufferSize bytes), for copies made by several
// threads at once; CopyToNewFile uses one buffer of its own and is for one thread only.
enum : DWORD { CopyBufferSize = 256u << 10 };
bool CopyToNewFileWith(const char* source, const char* destination, char* buffer, CopyProgress progress, void* user);
