// The system side of the safe write path (safe_write.cpp holds the order of the steps): one
// implementation in posix/ for the native build and one in win32/ for the Windows build.
#pragma once
#include <cstdint>
#include <cstdio>

#include "base/safe_write.h"

// A fresh platform record (no lock, no original recorded); null when memory is short.
SafeWritePlatform* createSafeWritePlatform();
// Releases the lock if still held and frees the record; null is ignored.
void destroySafeWritePlatform(SafeWritePlatform* platform, const char* lockPath);

// The file that writing `path` must replace: symbolic links followed (a relative link against its
// own folder, at most 40 of them), the last one's destination when it does not exist yet. A new
// malloc'ed text, or null with *systemError set.
char* resolveSafeWriteTarget(const char* path, int32_t* systemError);
// Takes the exclusive lock held in the lock file at lockPath, waiting up to waitMs for another
// holder. The lock file is created exclusively; one already there is taken over only when it is an
// empty regular file (another holder's, or one a killed operation left), never a link, a folder or
// a file with content: SafeWriteOk, SafeWriteBusy, SafeWriteLockTaken, or SafeWriteFailed with
// *systemError.
SafeWriteFailure lockSafeWriteTarget(SafeWritePlatform* platform, const char* lockPath, uint32_t waitMs,
                                     int32_t* systemError);
// Releases the lock and removes the lock file while it is still the file locked (no effect when not held).
void unlockSafeWriteTarget(SafeWritePlatform* platform, const char* lockPath);
// Classifies the (locked) target and records its metadata when it exists: SafeWriteOk (also for a
// target that does not exist), SafeWriteIsFolder, SafeWriteNotRegular, SafeWriteReadOnly, or
// SafeWriteFailed with *systemError.
SafeWriteFailure inspectSafeWriteTarget(SafeWritePlatform* platform, const char* targetPath, int32_t* systemError);
// Creates the temporary file at path exclusively (never over an existing file), readable and
// writable by the owner only, and opens it for binary writing. Null with *systemError; *exists
// is set when a file of that name was already there (the caller picks another name).
FILE* createSafeWriteTemporary(SafeWritePlatform* platform, const char* path, int32_t* systemError, bool* exists);
// With every byte flushed from `stream` but before it is closed: gives the temporary file the
// recorded original's owner, permission bits and times (a new file's default mode when there was
// none) and forces its content to disk. False with *systemError.
bool sealSafeWriteTemporary(SafeWritePlatform* platform, FILE* stream, int32_t* systemError);
// After the temporary file is closed: its attributes set from the original, then renamed over the
// target in one step, the rename itself forced to disk. False with *systemError (target untouched).
bool replaceSafeWriteTarget(SafeWritePlatform* platform, const char* temporaryPath, const char* targetPath,
                            int32_t* systemError);
// With the target locked: deletes every regular file beside targetPath named as a temporary file of
// it (isSafeWriteTemporaryName), which only a holder of the lock makes, so these are left by killed
// writes; calls report (when given) with each path removed. Returns how many were removed.
int removeStaleSafeWriteTemporaries(const char* targetPath, void (*report)(const char* path));
// Whether `name` is "<targetName>.~qm<six lower-case hex digits>.tmp" (file names, no folders).
bool isSafeWriteTemporaryName(const char* name, const char* targetName);
// Deletes a file, ignoring failures.
void removeSafeWriteFile(const char* path);
// A seed that differs between processes and calls (process id, clock).
uint32_t safeWriteSeed();
