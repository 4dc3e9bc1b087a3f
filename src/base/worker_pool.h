// The engine's worker threads: one pool per process, sized by the processor count and capped by
// a setting. A call hands out numbered tasks and returns when every task is done.
#pragma once

// The most threads the engine uses, the calling thread included: 1 runs everything serially on
// the caller, 0 (the default) or anything above the processor count means one per processor.
// Takes effect for the next call; threads already made stay until the process ends.
void setWorkerThreadLimit(int limit);
// The number of threads a call may use now: the limit, at most the processor count, at least 1.
int workerThreadCount();
// Takes the machine to have this many processors (0: ask the system), so that tests can run
// the parallel paths with 8 threads on a machine with fewer.
void assumeProcessorCount(int count);

// Runs task(context, i) for every i in 0..count-1 on up to workerThreadCount() threads and
// returns when all have returned. Without a poll function the caller runs tasks too. With one,
// the caller runs no task: it calls poll(pollContext) at least every 20 ms (and once at the end)
// while the workers run, and a false return sets the cancel flag (workerCallCancelled) that long
// tasks test; the call then still waits for every task and returns false. A task that throws
// (memory running short) ends, the others go on, and the call returns false. A task must not call
// back into the window or the poll function. A call made while another one runs (from a task,
// or another thread) runs its tasks serially on its own thread.
bool runWorkerTasks(int count, void (*task)(void* context, int index), void* context,
                    bool (*poll)(void* pollContext) = nullptr, void* pollContext = nullptr);
// Work that runs beside its caller (reading or copying files ahead of it): starts task(context, i)
// for every i in 0..count-1 on up to min(count, workerThreadCount()) of the pool's threads and
// returns at once; the caller runs none of them. Null when no worker can be had (one thread is
// allowed, the pool is busy with another call, or no thread can be made): then nothing runs and
// the caller does the work itself. While they run, any other call on the pool (from the caller
// or from a task) runs serially. endWorkerTasks waits for every task to return and frees the
// pool; false when a task threw. Null is ignored (true).
struct WorkerTasks;
WorkerTasks* beginWorkerTasks(int count, void (*task)(void* context, int index), void* context);
bool endWorkerTasks(WorkerTasks* tasks);
// True once the poll function of the running call returned false.
bool workerCallCancelled();
// Called by a task when it has made progress worth reporting (an MCU row): the caller of a call
// with a poll function wakes and polls at once rather than at its next 20 ms.
void workerMadeProgress();

// runWorkerTasks over a callable f(int index).
template <class F>
bool runWorkerTasksOf(int count, F& f) {
  return runWorkerTasks(count, [](void* c, int i) { (*static_cast<F*>(c))(i); }, &f);
}
