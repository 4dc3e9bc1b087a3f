// Work over a list of items done ahead of its consumer on a few of the engine's worker threads,
// handed back in list order: the consumer takes item 0, 1, 2, ... while the workers prepare the next.
#pragma once

// Prepares item `index`; runs on a worker thread (or on the consumer's, when it comes first), so
// it may touch only what the context lets every thread share. Returns the result or null.
typedef void* (*ReadAheadJob)(int index, void* context);
// Releases a result that was prepared but never taken.
typedef void (*ReadAheadDiscard)(void* result, void* context);

struct ReadAhead;

// Starts up to `threads` workers on the engine's worker threads (base/worker_pool.h: fewer when
// the Threads setting allows fewer; none when it allows one or the pool is busy, which is fine)
// over items 0..count-1, never more than `window` items ahead of the consumer. Null when memory
// is short.
ReadAhead* StartReadAhead(int count, int threads, int window, ReadAheadJob job, ReadAheadDiscard discard,
                          void* context);
// The result of item `index`, waiting for it, or preparing it here when no worker has begun it.
// Items are taken in increasing order; each at most once (null for one taken before).
void* TakeReadAhead(ReadAhead* work, int index);
// Lets the workers finish the item in hand, joins them, discards every untaken result and frees
// the record; null is ignored.
void StopReadAhead(ReadAhead* work);
// The number of workers worth starting on this machine: its processors (capped by the Threads
// setting or --threads, base/worker_pool.h), at most `limit`.
int ReadAheadThreads(int limit);
