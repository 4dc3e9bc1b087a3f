// The work-ahead pipeline on the worker pool's threads, begun beside its consumer: one lock guards
// the next item to begin, the consumer's position and each item's state; workers sleep on a
// condition variable while they are `ahead` items beyond the consumer, and the consumer sleeps on
// another until the item it wants is made, so nobody spins.
#include "base/work_ahead.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

#include "base/worker_pool.h"

namespace {
enum ItemState : unsigned char {
  ItemWaiting,  // nobody has begun it
  ItemBusy,     // a worker is making it
  ItemReady,    // a worker made it; results[] holds what it returned
  ItemTaken,    // the consumer has it (made by a worker or left to the consumer)
};
}  // namespace

struct WorkAhead {
  // Set by startWorkAhead.
  int count = 0;
  int ahead = 0;                        // items a worker may run beyond the consumer's position
  WorkAheadJob job = nullptr;
  WorkAheadDiscard discard = nullptr;
  void* context = nullptr;
  WorkerTasks* workers = nullptr;       // null: the consumer makes every item itself
  // Shared, under `lock`.
  std::mutex lock;
  std::condition_variable room;         // workers wait here for the consumer to move on
  std::condition_variable settled;      // an item was made: the consumer (or an idle wait) looks again
  std::vector<void*> results;
  std::vector<ItemState> states;
  int nextToBegin = 0;                  // lowest item no thread has begun (see skipSettledItems)
  int position = -1;                    // the item the consumer last asked for
  int busy = 0;                         // items workers are making now
  std::atomic<bool> stopping{false};    // set under `lock`, read by jobs without it
};

namespace {
// Moves nextToBegin past items the consumer has passed over or taken itself.
void skipSettledItems(WorkAhead* work) {
  while (work->nextToBegin < work->count &&
         (work->nextToBegin < work->position || work->states[work->nextToBegin] != ItemWaiting))
    ++work->nextToBegin;
}

// After skipSettledItems: true when a worker may begin nextToBegin now (within `ahead` items of
// the consumer's position).
bool mayBeginNext(WorkAhead* work) {
  skipSettledItems(work);
  return work->nextToBegin < work->count && work->nextToBegin - work->position <= work->ahead;
}

// True when the workers are to return: stopped, or every item begun by somebody.
bool workersDone(const WorkAhead* work) {
  return work->stopping.load(std::memory_order_relaxed) || work->nextToBegin >= work->count;
}

// One worker's share: items in order until none is left or the consumer stops.
void workerLoop(void* context, int number) {
  WorkAhead* work = static_cast<WorkAhead*>(context);
  const WorkAheadWorker worker = {work, number};
  std::unique_lock<std::mutex> hold(work->lock);
  for (;;) {
    work->room.wait(hold, [work] { return mayBeginNext(work) || workersDone(work); });
    if (workersDone(work)) return;
    const int index = work->nextToBegin++;
    work->states[index] = ItemBusy;
    ++work->busy;
    hold.unlock();
    void* result = nullptr;
    try {
      result = work->job(work->context, index, &worker);
    } catch (...) {  // memory short inside a job: the item's result is null, as a failed one's
    }
    hold.lock();
    work->results[index] = result;
    work->states[index] = ItemReady;
    --work->busy;
    work->settled.notify_all();  // the consumer, and an idle wait
  }
}
}  // namespace

WorkAhead* startWorkAhead(int count, int workers, int ahead, WorkAheadJob job, WorkAheadDiscard discard,
                          void* context) {
  if (count < 0 || !job) return nullptr;
  WorkAhead* work = new (std::nothrow) WorkAhead;
  if (!work) return nullptr;
  try {
    work->results.assign(static_cast<size_t>(count), nullptr);
    work->states.assign(static_cast<size_t>(count), ItemWaiting);
  } catch (const std::bad_alloc&) {
    delete work;
    return nullptr;
  }
  work->count = count;
  work->ahead = ahead > 0 ? ahead : 1;
  work->job = job;
  work->discard = discard;
  work->context = context;
  work->workers = beginWorkerTasks(workers < count ? workers : count, workerLoop, work);
  return work;
}

namespace {
// Moves the consumer's position on to `index` (an item before it leaves the position as it is).
void moveConsumerTo(WorkAhead* work, int index) {
  if (work->position >= index) return;
  const bool step = index == work->position + 1;
  work->position = index;
  if (step) work->room.notify_one();  // one more item fits
  else work->room.notify_all();       // several do (items were passed over)
}

// Waits for a worker to make item `index`, calling waiting(user) at least every WorkAheadPollMs
// when it is given; then takes the item's result.
void* awaitItem(WorkAhead* work, std::unique_lock<std::mutex>& hold, int index, WorkAheadWaiting waiting,
                void* user) {
  ItemState& state = work->states[index];
  if (!waiting) {
    work->settled.wait(hold, [&state] { return state == ItemReady; });
  } else {
    auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(WorkAheadPollMs);
    while (!work->settled.wait_until(hold, due, [&state] { return state == ItemReady; })) {
      hold.unlock();
      waiting(user);
      hold.lock();
      due = std::chrono::steady_clock::now() + std::chrono::milliseconds(WorkAheadPollMs);
    }
  }
  void* result = work->results[index];
  work->results[index] = nullptr;
  state = ItemTaken;
  return result;
}
}  // namespace

WorkAheadTurn takeWorkAhead(WorkAhead* work, int index, void** result, WorkAheadWaiting waiting, void* user) {
  if (result) *result = nullptr;
  if (!work || index < 0 || index >= work->count) return WorkAheadTaken;
  std::unique_lock<std::mutex> hold(work->lock);
  moveConsumerTo(work, index);
  ItemState& state = work->states[index];
  if (state == ItemTaken) return WorkAheadTaken;
  if (state == ItemWaiting) {
    state = ItemTaken;
    return WorkAheadYours;
  }
  void* made = awaitItem(work, hold, index, waiting, user);
  if (result) *result = made;
  return WorkAheadMade;
}

void* takeWorkAheadResult(WorkAhead* work, int index) {
  if (!work || index < 0 || index >= work->count) return nullptr;
  std::unique_lock<std::mutex> hold(work->lock);
  moveConsumerTo(work, index);
  ItemState& state = work->states[index];
  if (state == ItemTaken) return nullptr;
  // An item at the consumer's position that no worker has begun is the next one a worker begins
  // (the consumer keeps to its own work meanwhile); without workers, or for an item passed over
  // before, it is made here at once.
  const bool workersComing = work->workers && index == work->position && !workersDone(work);
  if (state != ItemWaiting || workersComing) return awaitItem(work, hold, index, nullptr, nullptr);
  state = ItemTaken;
  hold.unlock();
  const WorkAheadWorker here = {work, -1};
  return work->job(work->context, index, &here);
}

bool workAheadStopping(const WorkAhead* work) {
  return work && work->stopping.load(std::memory_order_relaxed);
}

void stopWorkAhead(WorkAhead* work) {
  if (!work) return;
  {
    std::lock_guard<std::mutex> hold(work->lock);
    work->stopping.store(true, std::memory_order_relaxed);
  }
  work->room.notify_all();
  work->settled.notify_all();
  endWorkerTasks(work->workers);
  for (int i = 0; i < work->count; ++i) {
    if (work->states[i] == ItemReady && work->results[i] && work->discard)
      work->discard(work->context, i, work->results[i]);
  }
  delete work;
}

bool waitWorkAheadIdle(WorkAhead* work, uint32_t boundMs) {
  if (!work) return true;
  std::unique_lock<std::mutex> hold(work->lock);
  return work->settled.wait_for(hold, std::chrono::milliseconds(boundMs), [work] {
    return work->busy == 0 && (!work->workers || !mayBeginNext(work) || workersDone(work));
  });
}

int workAheadThreads(int limit) {
  int threads = workerThreadCount();  // the processors, capped by the Threads setting or --threads
  return threads < limit ? threads : limit;
}
