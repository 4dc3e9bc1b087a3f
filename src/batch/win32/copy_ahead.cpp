// Copies made ahead of the download's walk: a few of the engine's worker threads take the next
// files in list order, at most MaxAhead files beyond the walk; the walk claims a file no worker
// has started.
// One copy through the program's memory is bound by the processor's copying; several at once
// keep pace with the system's in-kernel copy (measured under Wine, see the download benchmark).
#include "batch/win32/copy_ahead.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/worker_pool.h"

namespace {
enum : LONG { JobWaiting, JobWalk, JobRunning, JobCopied, JobFailed, JobTaken };
const int Workers = 3;  // at most: the Threads setting may allow fewer
const LONG MaxAhead = 8;
const DWORD WaitStepMs = 20;  // the walk's progress display runs at least this often while it waits
}  // namespace

struct CopyAhead {
  const char* const* sources;
  const char* const* destinations;
  int count;
  std::vector<LONG> state;  // JobWaiting ... JobTaken, changed with interlocked operations
  std::vector<bool> eligible;
  volatile LONG next;  // the next index a worker looks at
  volatile LONG walk;  // the walk's index
  volatile LONG stop;
  HANDLE finished;  // set after every copy a worker ends
  WorkerTasks* workers;  // null: the walk makes every copy itself
};

namespace {

// A copy made ahead ends at its next block when the workers stop: a long file on the card does
// not hold up a Cancel.
bool workersGoOn(void* parameter) { return !static_cast<CopyAhead*>(parameter)->stop; }

void copyWorker(void* parameter, int) {
  CopyAhead* ahead = static_cast<CopyAhead*>(parameter);
  char* buffer = static_cast<char*>(std::malloc(CopyBufferSize));
  while (buffer && !ahead->stop) {
    const LONG i = InterlockedIncrement(&ahead->next) - 1;
    if (i >= ahead->count) break;
    while (!ahead->stop && i > ahead->walk + MaxAhead) Sleep(1);
    if (ahead->stop) break;
    if (!ahead->eligible[i] || InterlockedCompareExchange(&ahead->state[i], JobRunning, JobWaiting) != JobWaiting) {
      continue;  // left to the walk, or the walk got there first
    }
    const bool copied = CopyToNewFileWith(ahead->sources[i], ahead->destinations[i], buffer, workersGoOn, ahead);
    InterlockedExchange(&ahead->state[i], copied ? JobCopied : JobFailed);
    SetEvent(ahead->finished);
  }
  std::free(buffer);
}

// The destination in the form the file system compares names in (without case).
std::string comparable(const char* path) {
  std::string key = path;
  if (!key.empty()) CharUpperBuffA(&key[0], static_cast<DWORD>(key.size()));
  return key;
}

}  // namespace

CopyAhead* StartCopyAhead(const char* const* sources, const char* const* destinations, int count) {
  if (count <= 1) return nullptr;
  CopyAhead* ahead = new CopyAhead;
  ahead->sources = sources;
  ahead->destinations = destinations;
  ahead->count = count;
  ahead->state.assign(count, JobWaiting);
  ahead->eligible.assign(count, false);
  std::unordered_set<std::string> seen;
  for (int i = 0; i < count; ++i) {
    if (!sources[i] || !destinations[i]) continue;
    // A name met again is copied by the walk in its turn: which of two equal names wins, and
    // what the second meets, stays as in a copy one file after the other.
    ahead->eligible[i] = seen.insert(comparable(destinations[i])).second;
  }
  ahead->next = 0;
  ahead->walk = 0;
  ahead->stop = 0;
  ahead->finished = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ahead->workers = ahead->finished ? beginWorkerTasks(Workers, copyWorker, ahead) : nullptr;
  return ahead;
}

bool TakeCopyAhead(CopyAhead* ahead, int i, CopyProgress progress, void* user) {
  if (!ahead || i < 0 || i >= ahead->count) return false;
  InterlockedExchange(&ahead->walk, i);
  if (InterlockedCompareExchange(&ahead->state[i], JobWalk, JobWaiting) == JobWaiting) return false;
  for (;;) {
    const LONG state = InterlockedCompareExchange(&ahead->state[i], JobTaken, JobCopied);
    if (state == JobCopied) return true;
    if (state == JobFailed || state == JobWalk || state == JobTaken) {
      InterlockedExchange(&ahead->state[i], JobWalk);  // failed ahead: the walk copies it again
      return false;
    }
    WaitForSingleObject(ahead->finished, WaitStepMs);
    if (progress) progress(user);
  }
}

void StopCopyAhead(CopyAhead* ahead) {
  if (!ahead) return;
  InterlockedExchange(&ahead->stop, 1);
  endWorkerTasks(ahead->workers);
  for (int i = 0; i < ahead->count; ++i) {
    if (ahead->state[i] != JobCopied) continue;
    SetFileAttributesA(ahead->destinations[i], FILE_ATTRIBUTE_NORMAL);  // a read-only copy too
    DeleteFileA(ahead->destinations[i]);
  }
  if (ahead->finished) CloseHandle(ahead->finished);
  delete ahead;
}
