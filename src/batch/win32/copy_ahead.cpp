// Copies made ahead of the download's walk on the work-ahead pipeline (base/work_ahead.h): a few
// of the engine's worker threads copy the next files in list order, at most MaxAhead files beyond
// the walk; the walk makes a file no worker has begun itself.
// One copy through the program's memory is bound by the processor's copying; several at once
// keep pace with the system's in-kernel copy (measured under Wine, see the download benchmark).
#include "batch/win32/copy_ahead.h"

#include <cstdlib>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/work_ahead.h"

namespace {
enum : int {
  Workers = 3,   // at most: the Threads setting may allow fewer
  MaxAhead = 8,  // files a worker may copy beyond the one the walk is on
};
}  // namespace

struct CopyAhead {
  const char* const* sources;
  const char* const* destinations;
  int count;
  std::vector<bool> eligible;  // false: left to the walk (set before the workers start)
  char* buffers[Workers];      // one per worker, made at its first copy
  WorkAhead* work;             // null: the walk makes every copy itself
};

namespace {

// A copy made ahead ends at its next block when the workers stop: a long file on the card does
// not hold up a Cancel.
bool workersGoOn(void* work) { return !workAheadStopping(static_cast<const WorkAhead*>(work)); }

// The copy of file i on a worker: the destination's name when it was made, null when it failed
// (the walk makes it again in its turn) or is left to the walk.
void* copyJob(void* context, int i, const WorkAheadWorker* worker) {
  CopyAhead* ahead = static_cast<CopyAhead*>(context);
  if (!ahead->eligible[i] || worker->number < 0 || worker->number >= Workers) return nullptr;
  char*& buffer = ahead->buffers[worker->number];
  if (!buffer) buffer = static_cast<char*>(std::malloc(CopyBufferSize));
  if (!buffer) return nullptr;
  const bool copied = CopyToNewFileWith(ahead->sources[i], ahead->destinations[i], buffer, workersGoOn,
                                        const_cast<WorkAhead*>(worker->work));
  return copied ? const_cast<char*>(ahead->destinations[i]) : nullptr;
}

// A copy made ahead that the walk never took: this walk's own new file, deleted (a read-only one too).
void deleteUntakenCopy(void*, int, void* destination) {
  const char* path = static_cast<const char*>(destination);
  SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(path);
}

// The destination in the form the file system compares names in (without case).
std::string comparable(const char* path) {
  std::string key = path;
  if (!key.empty()) CharUpperBuffA(&key[0], static_cast<DWORD>(key.size()));
  return key;
}

struct WaitingDisplay {
  CopyProgress progress;
  void* user;
};

void showWhileWaiting(void* user) {
  const WaitingDisplay* display = static_cast<const WaitingDisplay*>(user);
  display->progress(display->user);
}

}  // namespace

CopyAhead* StartCopyAhead(const char* const* sources, const char* const* destinations, int count) {
  if (count <= 1) return nullptr;
  CopyAhead* ahead = new (std::nothrow) CopyAhead{sources, destinations, count, {}, {}, nullptr};
  if (!ahead) return nullptr;
  try {
    ahead->eligible.assign(count, false);
    std::unordered_set<std::string> seen;
    for (int i = 0; i < count; ++i) {
      if (!sources[i] || !destinations[i]) continue;
      // A name met again is copied by the walk in its turn: which of two equal names wins, and
      // what the second meets, stays as in a copy one file after the other.
      ahead->eligible[i] = seen.insert(comparable(destinations[i])).second;
    }
  } catch (const std::bad_alloc&) {
    delete ahead;  // short of memory: the walk makes every copy itself
    return nullptr;
  }
  ahead->work = startWorkAhead(count, Workers, MaxAhead, copyJob, deleteUntakenCopy, ahead);
  return ahead;
}

bool TakeCopyAhead(CopyAhead* ahead, int i, CopyProgress progress, void* user) {
  if (!ahead) return false;
  WaitingDisplay display = {progress, user};
  void* made = nullptr;
  const WorkAheadTurn turn = takeWorkAhead(ahead->work, i, &made, progress ? showWhileWaiting : nullptr, &display);
  return turn == WorkAheadMade && made;  // else the walk makes it (also after a failure ahead)
}

bool WaitCopyAheadIdle(CopyAhead* ahead, DWORD boundMs) {
  return !ahead || waitWorkAheadIdle(ahead->work, boundMs);
}

void StopCopyAhead(CopyAhead* ahead) {
  if (!ahead) return;
  stopWorkAhead(ahead->work);
  for (char* buffer : ahead->buffers) std::free(buffer);
  delete ahead;
}
