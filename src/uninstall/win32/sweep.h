// The cleanup program's work apart from its entry: the deletions with their retries, the folder
// pass, and the pause between two tries of a deletion, which a test can set.
#pragma once
#include <windows.h>

enum : int {
  SweepDeleteAttempts = 10,  // tries of each deletion
  SweepRetryMs = 100,        // the pause between two tries
};

// The pause between two tries of one deletion, called with SweepRetryMs before every try but
// the first. Sleep by default; a test sets its own to count the pauses or to let a held file go
// before a known try.
typedef void (*SweepPauseFunction)(DWORD ms);
extern SweepPauseFunction SweepPause;

// Deletes each of the `count` `paths` as the uninstaller encoded them ("|" for blanks; decoded in
// place, empty ones skipped), trying again after SweepPause while a deletion fails for any reason
// but a missing file, a missing path or an invalid name, at most SweepDeleteAttempts tries; once
// every deletion is done, removes the folder directly above each path when it holds only plain
// empty folders (RemoveEmptyFolderTree).
void SweepPaths(int count, char** paths);
