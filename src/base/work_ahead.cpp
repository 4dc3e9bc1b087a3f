// Ordered read-ahead on the engine's worker threads, begun beside the consumer: one lock guards the
// next item to begin, the next item the consumer wants and each item's state; workers sleep while
// they are a window ahead.
#include "base/work_ahead.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

#include "base/worker_pool.h"

namespace {
enum ItemState : unsigned char { ItemWaiting, ItemBusy, ItemReady, ItemTaken };
}  // namespace

struct ReadAhead {
  int count = 0;
  int window = 1;
  ReadAheadJob job = nullptr;
  ReadAheadDiscard discard = nullptr;
  void* context = nullptr;
  std::mutex lock;
  std::condition_variable room;   // workers wait here for the consumer to move the window on
  std::condition_variable ready;  // the consumer waits here for the item it wants
  std::vector<void*> results;
  std::vector<ItemState> states;
  int nextToBegin = 0;  // lowest item no thread has begun
  int nextToTake = 0;   // lowest item the consumer has not taken
  bool stopping = false;
  WorkerTasks* workers = nullptr;  // null: the consumer prepares every item itself
};

namespace {
// Moves nextToBegin past items the consumer has passed over or already prepared itself.
void skipSettledItems(ReadAhead* work) {
  while (work->nextToBegin < work->count &&
         (work->nextToBegin < work->nextToTake || work->states[work->nextToBegin] != ItemWaiting))
    ++work->nextToBegin;
}

// One worker's share: items in order until none is left or the consumer stops.
void workerLoop(void* context, int) {
  ReadAhead* work = static_cast<ReadAhead*>(context);
  std::unique_lock<std::mutex> hold(work->lock);
  for (;;) {
    work->room.wait(hold, [work] {
      skipSettledItems(work);
      return work->stopping || work->nextToBegin >= work->count ||
             work->nextToBegin < work->nextToTake + work->window;
    });
    if (work->stopping || work->nextToBegin >= work->count) return;
    int index = work->nextToBegin++;
    work->states[index] = ItemBusy;
    hold.unlock();
    void* result = nullptr;
    try {
      result = work->job(index, work->context);
    } catch (...) {  // memory short inside a job: the item's result is null, as a failed read's
    }
    hold.lock();
    work->results[index] = result;
    work->states[index] = ItemReady;
    work->ready.notify_one();  // only the consumer waits for items
  }
}
}  // namespace

ReadAhead* StartReadAhead(int count, int threads, int window, ReadAheadJob job, ReadAheadDiscard discard,
                          void* context) {
  if (count < 0 || !job) return nullptr;
  ReadAhead* work = new (std::nothrow) ReadAhead;
  if (!work) return nullptr;
  try {
    work->results.assign(static_cast<size_t>(count), nullptr);
    work->states.assign(static_cast<size_t>(count), ItemWaiting);
  } catch (const std::bad_alloc&) {
    delete work;
    return nullptr;
  }
  work->count = count;
  work->window = window > 0 ? window : 1;
  work->job = job;
  work->discard = discard;
  work->context = context;
  work->workers = beginWorkerTasks(threads < count ? threads : count, workerLoop, work);
  return work;
}

void* TakeReadAhead(ReadAhead* work, int index) {
  if (!work || index < 0 || index >= work->count) return nullptr;
  std::unique_lock<std::mutex> hold(work->lock);
  if (work->states[index] == ItemTaken) return nullptr;
  // Items before this one are passed over (released): the workers go on from here.
  if (work->nextToTake < index) {
    work->nextToTake = index;
    work->room.notify_all();
  }
  // A worker will begin it soon when there are workers and it lies ahead of them; otherwise (no
  // workers, or an item passed over before) it is prepared here, at once.
  bool workersComing = work->workers && index >= work->nextToBegin;
  void* result = nullptr;
  if (work->states[index] == ItemWaiting && !workersComing) {
    work->states[index] = ItemBusy;
    hold.unlock();
    result = work->job(index, work->context);
    hold.lock();
  } else {
    work->ready.wait(hold, [work, index] { return work->states[index] == ItemReady; });
    result = work->results[index];
    work->results[index] = nullptr;
  }
  work->states[index] = ItemTaken;
  if (work->nextToTake <= index) {
    work->nextToTake = index + 1;
    work->room.notify_one();  // one more item fits in the window
  }
  return result;
}

void StopReadAhead(ReadAhead* work) {
  if (!work) return;
  {
    std::lock_guard<std::mutex> hold(work->lock);
    work->stopping = true;
  }
  work->room.notify_all();
  endWorkerTasks(work->workers);
  for (int i = 0; i < work->count; ++i) {
    if (work->states[i] == ItemReady && work->results[i] && work->discard) work->discard(work->results[i], work->context);
  }
  delete work;
}

int ReadAheadThreads(int limit) {
  int threads = workerThreadCount();  // the processors, capped by the Threads setting or --threads
  return threads < limit ? threads : limit;
}
