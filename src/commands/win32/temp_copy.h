// The temporary copy that a rewrite in place keeps of a user's file: "__tmp.jpg" in the temporary
// folder with the file's times and attributes, the rewrite's source and the file's only backup.
#pragma once
#include <windows.h>

// Why no temporary copy was made (the file must then not be rewritten).
enum TempCopyFailure : int {
  TempCopyOk = 0,
  TempCopySourceUnreadable = 1,  // the file cannot be opened for reading (gone, locked, no right)
  TempCopyNotMade = 2,           // the temporary folder did not take a complete copy (unwritable, full, in use)
  TempCopyStateUnread = 3,       // the file's times or attributes cannot be read
};

// One file's copy and saved state. Filled by PrepareTempCopy; the caller only reads it.
struct TempCopy {
  char path[MAX_PATH];     // the temporary folder followed by "__tmp.jpg"
  FILETIME creation;       // the file's times and attributes before the rewrite
  FILETIME lastAccess;
  FILETIME lastWrite;
  DWORD attributes;
  HANDLE guard;            // the copy, held open without write sharing so that no other
                           // program (a second Quillmark) overwrites it while it is needed
  TempCopyFailure failure; // TempCopyOk after a successful PrepareTempCopy
  DWORD systemError;       // GetLastError of the failing call, 0 when none
};

// Reads the times and attributes of `path`, then copies it to "__tmp.jpg" in the temporary folder
// (replacing an earlier copy) without the read-only attribute, and keeps the copy open. False
// with `failure` and `systemError` set when any of it fails; no copy is held then.
bool PrepareTempCopy(const char* path, TempCopy* copy);
// After a successful rewrite: gives `path` its saved creation, access and write times and its
// attributes, releases and deletes the copy. False when the times or attributes could not be set
// (the copy is deleted all the same: the file's content is the rewritten one).
bool RestoreFileState(const char* path, TempCopy* copy);
// After a failed rewrite: makes sure `path` holds the copy's bytes. The safe write path leaves the
// file as it was, so normally the comparison finds it so and only the saved times are set again
// (reading the file for the copy may have moved its access time); otherwise the copy is written
// back through the safe write path and the times and attributes restored. The copy is released and
// kept in the temporary folder. False when the file differs and could not be put back.
bool PutTempCopyBack(const char* path, TempCopy* copy);
// Closes the copy's guard (the file stays). Harmless when already released.
void ReleaseTempCopy(TempCopy* copy);
