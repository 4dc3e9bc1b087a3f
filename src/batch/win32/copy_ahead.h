// Copies made ahead of a walk over a list of files on the work-ahead pipeline: worker threads copy
// the next files while the walk waits for (or makes) the current one, in list order.
#pragma once
#include <windows.h>

#include "batch/win32/new_file_copy.h"

struct CopyAhead;

// Starts the workers for `count` copies of sources[i] to the new file destinations[i] (both
// arrays live until StopCopyAhead). A copy whose destination name occurs earlier in the list, or
// whose paths are null, is never made ahead: the walk makes it in its turn.
CopyAhead* StartCopyAhead(const char* const* sources, const char* const* destinations, int count);
// The walk's turn for copy i (in increasing order): true when a worker made it; false when it
// was not made ahead or failed there, and then the walk makes it itself (CopyToNewFile), so that
// a failure is always met in list order. `progress` is called while it waits. Null `ahead`: false.
bool TakeCopyAhead(CopyAhead* ahead, int i, CopyProgress progress, void* user);
// Waits until the workers have ended every copy they may make before the walk moves on (at most
// boundMs; false when it passed first). For tests, which look at the copies made ahead only once
// they are settled. Null `ahead`: true.
bool WaitCopyAheadIdle(CopyAhead* ahead, DWORD boundMs);
// Ends the workers (a copy under way stops at its next block and is deleted) and frees
// everything; every copy made ahead that the walk did not take is deleted: they are this walk's
// own new files, and the walk has stopped before them or goes on without workers. Null: nothing.
void StopCopyAhead(CopyAhead* ahead);
