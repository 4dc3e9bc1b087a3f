// The worker pool: threads made on first use and kept (blocked on a condition variable) until
// the process ends; one call at a time (a blocking one or one begun beside its caller), its tasks
// taken in order from a shared counter.
#include "base/worker_pool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

struct WorkerPool {
  std::atomic<bool> inCall{false};  // set while a call owns the workers
  std::mutex lock;      // guards the fields below
  std::condition_variable wake;      // a new call for the workers
  std::condition_variable finished;  // the last task of a call is done
  std::vector<std::thread> threads;
  unsigned generation = 0;  // counts calls, so a worker takes each call once
  int wanted = 0;           // workers the current call may use
  int busy = 0;             // workers still inside the current call
  void (*task)(void*, int) = nullptr;
  void* context = nullptr;
  int count = 0;
  std::atomic<int> next{0};
  std::atomic<int> pending{0};  // tasks not yet finished
  std::atomic<bool> cancelled{false};
  std::atomic<bool> threw{false};  // a task of the current call ended by an exception
  std::atomic<bool> progressed{false};  // a task reported progress since the last poll
};

std::atomic<int> ThreadLimit{0};
std::atomic<int> AssumedProcessors{0};

WorkerPool& pool() {
  static WorkerPool* p = new WorkerPool;  // never destroyed: its threads outlive static destructors
  return *p;
}

int processorCount() {
  if (AssumedProcessors.load() > 0) return AssumedProcessors.load();
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : (n > 64 ? 64 : (int)n);
}

// Takes tasks of the current call until none is left.
void drainTasks(WorkerPool& p) {
  for (;;) {
    int i = p.next.fetch_add(1);
    if (i >= p.count) return;
    try {
      p.task(p.context, i);
    } catch (...) {  // out of memory in a task: the call fails, the thread lives on
      p.threw = true;
    }
    if (p.pending.fetch_sub(1) == 1) {
      std::lock_guard<std::mutex> g(p.lock);
      p.finished.notify_all();
    }
  }
}

void workerMain(WorkerPool* p, int index) {
  unsigned seen = 0;
  std::unique_lock<std::mutex> g(p->lock);
  for (;;) {
    p->wake.wait(g, [&] { return p->generation != seen; });
    seen = p->generation;
    if (index >= p->wanted) continue;
    g.unlock();
    drainTasks(*p);
    g.lock();
    if (--p->busy == 0) p->finished.notify_all();
  }
}

void runSerially(int count, void (*task)(void*, int), void* context, bool (*poll)(void*), void* pollContext,
                 bool* ok) {
  try {
    for (int i = 0; i < count; ++i) task(context, i);
  } catch (...) {
    *ok = false;
  }
  if (poll && !poll(pollContext)) *ok = false;
}

}  // namespace

void assumeProcessorCount(int count) { AssumedProcessors.store(count < 0 ? 0 : (count > 64 ? 64 : count)); }

void setWorkerThreadLimit(int limit) { ThreadLimit.store(limit < 0 ? 0 : limit); }

int workerThreadCount() {
  int limit = ThreadLimit.load(), n = processorCount();
  return (limit > 0 && limit < n) ? limit : n;
}

bool workerCallCancelled() { return pool().cancelled.load(std::memory_order_relaxed); }

void workerMadeProgress() {
  WorkerPool& p = pool();
  if (p.progressed.exchange(true)) return;  // the caller has not polled since the last one
  std::lock_guard<std::mutex> g(p.lock);
  p.finished.notify_all();
}

namespace {

// Owns the workers for one call, or finds them taken (then the call runs serially).
struct CallClaim {
  WorkerPool& p;
  bool owns;
  explicit CallClaim(WorkerPool& pool) : p(pool), owns(!pool.inCall.exchange(true)) {}
  ~CallClaim() {
    if (owns) p.inCall.store(false);
  }
};

// Makes the threads up to `workers` and hands them the call; false when none can be had.
bool startCall(WorkerPool& p, int workers, int count, void (*task)(void*, int), void* context) {
  {
    std::lock_guard<std::mutex> g(p.lock);
    while ((int)p.threads.size() < workers) {
      try {
        p.threads.emplace_back(workerMain, &p, (int)p.threads.size());
        p.threads.back().detach();
      } catch (...) {
        break;  // no more threads: the ones there are do the work
      }
    }
    if (p.threads.empty()) return false;
    p.task = task;
    p.context = context;
    p.count = count;
    p.next.store(0);
    p.pending.store(count);
    p.cancelled.store(false);
    p.threw.store(false);
    p.progressed.store(false);
    p.wanted = workers < (int)p.threads.size() ? workers : (int)p.threads.size();
    p.busy = p.wanted;
    ++p.generation;
  }
  p.wake.notify_all();
  return true;
}

bool callFinished(WorkerPool& p) { return p.busy == 0 && p.pending.load() == 0; }

}  // namespace

bool runWorkerTasks(int count, void (*task)(void*, int), void* context, bool (*poll)(void*), void* pollContext) {
  bool ok = true;
  if (count <= 0) return !poll || poll(pollContext);
  WorkerPool& p = pool();
  int threads = workerThreadCount();
  int workers = poll ? threads : threads - 1;  // the caller polls instead of working
  if (workers > count) workers = count;
  if (threads <= 1 || workers <= 0) {
    runSerially(count, task, context, poll, pollContext, &ok);
    return ok;
  }
  CallClaim claim(p);
  if (!claim.owns || !startCall(p, workers, count, task, context)) {
    runSerially(count, task, context, poll, pollContext, &ok);
    return ok;
  }
  if (!poll) drainTasks(p);
  std::unique_lock<std::mutex> g(p.lock);
  for (;;) {
    if (callFinished(p)) break;
    if (!poll) {
      p.finished.wait(g);
      continue;
    }
    p.finished.wait_for(g, std::chrono::milliseconds(20), [&] { return p.progressed.load() || callFinished(p); });
    p.progressed.store(false);
    g.unlock();
    if (ok && !poll(pollContext)) {
      ok = false;
      p.cancelled.store(true);
    }
    g.lock();
  }
  g.unlock();
  if (poll && ok && !poll(pollContext)) ok = false;
  if (p.threw.load()) ok = false;
  p.cancelled.store(false);
  return ok;
}

struct WorkerTasks {
  WorkerPool* pool;
};

WorkerTasks* beginWorkerTasks(int count, void (*task)(void*, int), void* context) {
  const int threads = workerThreadCount();
  if (threads <= 1 || count <= 0) return nullptr;  // one thread: the caller's alone
  const int workers = threads < count ? threads : count;
  WorkerTasks* tasks = new (std::nothrow) WorkerTasks{&pool()};
  if (!tasks) return nullptr;
  WorkerPool& p = *tasks->pool;
  if (p.inCall.exchange(true)) {
    delete tasks;
    return nullptr;
  }
  if (!startCall(p, workers, count, task, context)) {
    p.inCall.store(false);
    delete tasks;
    return nullptr;
  }
  return tasks;
}

bool endWorkerTasks(WorkerTasks* tasks) {
  if (!tasks) return true;
  WorkerPool& p = *tasks->pool;
  delete tasks;
  {
    std::unique_lock<std::mutex> g(p.lock);
    p.finished.wait(g, [&] { return callFinished(p); });
  }
  const bool ok = !p.threw.load();
  p.inCall.store(false);
  return ok;
}
