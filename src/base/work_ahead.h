// Work over a list of items done ahead of its consumer on a few of the worker pool's threads and
// handed to it in list order: the consumer takes item 0, 1, 2, ... while workers make the next ones.
#pragma once
#include <cstdint>

struct WorkAhead;

// What a job knows of where it runs.
struct WorkAheadWorker {
  const WorkAhead* work;  // the pipeline, for workAheadStopping
  int number;             // 0 .. workers-1 on a worker thread (a job may keep a buffer per worker);
                          // -1 on the consumer's thread (takeWorkAheadResult)
};

// Makes item `index` and returns its result (null for none). Runs on a worker thread, or on the
// consumer's, so it may touch only what the context lets every thread share.
typedef void* (*WorkAheadJob)(void* context, int index, const WorkAheadWorker* worker);
// Releases a result that a worker made and the consumer never took.
typedef void (*WorkAheadDiscard)(void* context, int index, void* result);
// Called by a consumer while it waits for an item (its progress display).
typedef void (*WorkAheadWaiting)(void* user);

enum : int { WorkAheadPollMs = 20 };  // a waiting consumer's callback runs at least this often

// Starts up to `workers` of the pool's threads (base/worker_pool.h: fewer when the Threads setting
// allows fewer, none when it allows one or the pool is busy; the consumer then makes every item
// itself) over items 0..count-1. A worker begins item i only while i <= position + ahead, where
// position is the item the consumer last asked for (-1 before it asks): the workers wait, without
// spinning, for the consumer to move on. Items the consumer has passed over are not begun. Null
// when memory is short.
WorkAhead* startWorkAhead(int count, int workers, int ahead, WorkAheadJob job, WorkAheadDiscard discard,
                          void* context);

// The consumer's turn for an item (takeWorkAhead).
typedef int WorkAheadTurn;
enum : WorkAheadTurn {
  WorkAheadMade,   // a worker made it: *result is what its job returned
  WorkAheadYours,  // no worker had begun it, and none will now: the consumer makes it itself
  WorkAheadTaken,  // taken before, not an item of the list, or no pipeline: nothing to do
};
// The consumer's turn for item `index`, in increasing order (an item passed over may still be
// taken later). Moves the position to index, so that the workers may go on up to index + ahead;
// then an item no worker has begun is the consumer's at once, and one a worker is making is waited
// for, calling waiting(user) (when not null) at least every WorkAheadPollMs while it waits. Each
// item is taken once. *result is null unless the turn is WorkAheadMade.
WorkAheadTurn takeWorkAhead(WorkAhead* work, int index, void** result, WorkAheadWaiting waiting, void* user);
// The result of item `index` whoever makes it: when workers run, the item at the consumer's
// position is left to them (the next free worker begins it) and waited for, so that the consumer
// keeps to its own work; without workers, or for an item passed over before, the job runs here.
// Null for an item taken before (and for no pipeline).
void* takeWorkAheadResult(WorkAhead* work, int index);

// True once stopWorkAhead has begun: a long job tests it to end early.
bool workAheadStopping(const WorkAhead* work);
// Sets the stop flag, waits for each worker to end the item in hand (no other item is begun),
// gives the threads back to the pool, discards every result made and not taken, and frees the
// record; null is ignored.
void stopWorkAhead(WorkAhead* work);

// Waits until the workers are idle: no item is being made and none may be begun before the
// consumer moves on (or the list is done, or the pipeline has no workers). False when boundMs
// passed first. For tests, which look at what was made ahead only once it is settled.
bool waitWorkAheadIdle(WorkAhead* work, uint32_t boundMs);

// The number of workers worth starting on this machine: its processors (capped by the Threads
// setting or --threads, base/worker_pool.h), at most `limit`.
int workAheadThreads(int limit);
