// The one path by which a user's file is written: a temporary file beside the target, flushed to
// disk and renamed over it in one step, under a lock file, keeping the original's times and modes.
#pragma once
#include <cstdint>
#include <cstdio>

// What stopped a safe write. Each has its own message (SafeWriteFailureText of shell/error_text.h).
typedef int32_t SafeWriteFailure;
enum : SafeWriteFailure {
  SafeWriteOk = 0,
  SafeWriteFailed = 1,      // creating, writing, flushing or replacing failed; systemError says why
  SafeWriteReadOnly = 2,    // the target exists and is read-only (attribute, mode or rights)
  SafeWriteIsFolder = 3,    // the target is a folder
  SafeWriteNotRegular = 4,  // the target is a device, a pipe or another special file
  SafeWriteBusy = 5,        // another operation held the target's lock for longer than the wait
  SafeWriteLockTaken = 6,   // something that is not a lock file (a link, a folder, a file with
                            // content) has the lock file's name; it is left alone
};

// Why a safe write failed, kept for the caller's message.
struct SafeWriteOutcome {
  SafeWriteFailure failure;  // SafeWriteOk while nothing has failed
  int32_t systemError;       // errno (GetLastError on Windows) of the failing call; 0 when none
};

// How long beginSafeWrite waits for another operation's lock by default.
enum : uint32_t { SafeWriteDefaultWaitMs = 30000 };

struct SafeWritePlatform;  // lock and the original's metadata (safe_write_posix / _win32)

// One write over a target file. The caller declares it, fills nothing, and only reads `stream`
// and `outcome`; everything else belongs to the functions below.
struct SafeWrite {
  FILE* stream;                  // the temporary file, open for binary writing; null when not begun
  SafeWriteOutcome outcome;      // the last failure
  char* targetPath;              // the file replaced: the named path with symbolic links followed
  char* temporaryPath;           // "<folder>/<name>.~qm<random>.tmp" beside it
  char* lockPath;                // "<folder>/<name>.~qmlock" beside it
  SafeWritePlatform* platform;   // null when not begun
};

// Contract, in the order a caller uses it:
//
//   SafeWrite w;
//   if (!beginSafeWrite(&w, path, SafeWriteDefaultWaitMs)) -> report w.outcome (nothing written)
//   ... read the original (now locked) and write the new content to w.stream ...
//   on a failure of the caller's own: abandonSafeWrite(&w)   (the target stays as it was)
//   else if (!commitSafeWrite(&w)) -> report w.outcome       (the target stays as it was)
//
// beginSafeWrite follows symbolic links to the file they name (the link is kept and its target
// replaced), refuses a folder, a special file and a read-only file, takes the exclusive lock of
// the target (waiting up to waitMs for another operation that holds it), records the original's
// metadata, removes the temporary files of the target that killed writes left (only the lock's
// holder makes one; see setSafeWriteCleanupReport) and creates its own temporary file beside the
// target. The target need not exist. A file of the lock file's name that is not an empty regular
// file is never removed or followed: the write is refused (SafeWriteLockTaken). The lock
// is held until commit or abandon, so the caller reads the original after beginSafeWrite.
// False with `outcome` set and nothing left on disk (the record needs no abandon then).
bool beginSafeWrite(SafeWrite* write, const char* path, uint32_t waitMs);
// Starts the temporary file again from its first byte (for a writer that makes a second attempt).
// False (SafeWriteFailed) when it cannot be reopened; the write must then be abandoned.
bool restartSafeWrite(SafeWrite* write);
// Records the current system error as the reason of a failed write to `stream`: writers call it
// where fwrite or fputc fails, before anything else can change errno. Keeps an earlier reason.
void noteSafeWriteError(SafeWrite* write);
// Flushes and closes the temporary file, gives it the original's permission bits, owner (where the
// process may set it), access and modification times, attributes and (on Linux) extended
// attributes of the user namespace (the mode a new file gets when there was no original), forces it to disk and renames it over the target in one step.
// Always ends the write (lock released, temporary file gone); false with `outcome` set when the
// target was left as it was. A hard link to the original keeps the original's content.
bool commitSafeWrite(SafeWrite* write);
// Ends the write without touching the target: the temporary file is removed, the lock released.
// Harmless on a record that was never begun or is already ended.
void abandonSafeWrite(SafeWrite* write);

// Sets the process-wide function that beginSafeWrite calls with the path of each temporary file
// left by a killed write that it removes (null: none). Set once, before any write starts; it may
// be called from any thread that writes.
void setSafeWriteCleanupReport(void (*report)(const char* removedPath));

// Copies a write's outcome to an optional caller record (null is ignored).
void reportSafeWriteOutcome(const SafeWrite* write, SafeWriteOutcome* out);

// The error of the last failed system or stdio call (errno; GetLastError on Windows).
int32_t lastSystemError();
// The system's description of a SafeWriteOutcome::systemError (strerror / FormatMessage), in a
// process-wide buffer overwritten by the next call; "" for 0.
const char* systemErrorText(int32_t systemError);

// Refuses a path to read from that is not a regular file (a folder, a pipe or a device would
// block or mislead the reader): false with the reason as SafeWriteIsFolder / SafeWriteNotRegular
// or SafeWriteFailed with the system error (a missing file: its "not found" error).
bool checkReadableFile(const char* path, SafeWriteOutcome* outcome);
