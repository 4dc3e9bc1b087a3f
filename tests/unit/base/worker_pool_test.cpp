// The worker pool: every task runs once, one thread means the caller's own, a poll stays on the
// calling thread and its false return cancels the call, a task that throws fails its call, a
// call from inside a task runs serially, and tasks begun beside their caller run while it goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include "base/worker_pool.h"
#include "pool_scope.h"
#include "wait_until.h"

namespace {

TEST(WorkerPool, EveryTaskRunsOnceAndOneThreadIsTheCallers) {
  for (int threads : {1, 2, 4, 8}) {
    PoolScope scope(threads);
    EXPECT_EQ(workerThreadCount(), threads);
    std::vector<std::atomic<int>> runs(100);
    std::vector<std::thread::id> ids(100);
    auto task = [&](int i) {
      ++runs[i];
      ids[i] = std::this_thread::get_id();
    };
    EXPECT_TRUE(runWorkerTasksOf(100, task));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(runs[i], 1) << "task " << i << ", " << threads << " threads";
    if (threads == 1) {
      for (const std::thread::id& id : ids) EXPECT_EQ(id, std::this_thread::get_id());
    }
  }
}

struct PollLog {
  std::thread::id caller;
  std::atomic<int> calls{0};
  bool onOtherThread = false;
  int cancelAt = -1;
};

bool poll(void* context) {
  PollLog* log = static_cast<PollLog*>(context);
  if (std::this_thread::get_id() != log->caller) log->onOtherThread = true;
  return log->calls++ != log->cancelAt;
}

TEST(WorkerPool, PollsStayOnTheCallerAndAFalseAnswerCancels) {
  PoolScope scope(4);
  for (int cancelAt : {-1, 0}) {
    PollLog log;
    log.caller = std::this_thread::get_id();
    log.cancelAt = cancelAt;
    std::atomic<int> sawCancel{0};
    // Each task lasts until it sees the cancel, or without one until the caller has polled
    // during the call, so that both happen inside the call however slowly the machine runs.
    auto task = [&](int) {
      EXPECT_TRUE(waitUntil([&] { return workerCallCancelled() || (cancelAt < 0 && log.calls >= 1); }));
      if (workerCallCancelled()) ++sawCancel;
    };
    bool ok = runWorkerTasks(4, [](void* c, int i) { (*static_cast<decltype(task)*>(c))(i); }, &task, poll, &log);
    EXPECT_EQ(ok, cancelAt < 0);
    EXPECT_FALSE(log.onOtherThread);
    if (cancelAt >= 0) {
      EXPECT_EQ(log.calls, 1) << "no poll after the cancel";
      EXPECT_GT(sawCancel, 0) << "the workers saw the cancel";
    } else {
      EXPECT_GE(log.calls, 2) << "during the call and at its end";
    }
    EXPECT_FALSE(workerCallCancelled()) << "cleared after the call";
  }
}

TEST(WorkerPool, AThrowingTaskFailsItsCallAndNestedCallsRunSerially) {
  PoolScope scope(4);
  std::atomic<int> done{0};
  auto throwing = [&](int i) {
    if (i == 3) throw std::bad_alloc();
    ++done;
  };
  EXPECT_FALSE(runWorkerTasksOf(8, throwing));
  EXPECT_EQ(done, 7);
  std::atomic<int> inner{0};
  auto outer = [&](int) {
    auto count = [&](int) { ++inner; };
    EXPECT_TRUE(runWorkerTasksOf(5, count));
  };
  EXPECT_TRUE(runWorkerTasksOf(4, outer));
  EXPECT_EQ(inner, 20);
}

TEST(WorkerPool, TasksBegunBesideTheCallerRunWhileItGoesOn) {
  {
    PoolScope scope(1);
    EXPECT_EQ(beginWorkerTasks(3, [](void*, int) {}, nullptr), nullptr) << "one thread: the caller's alone";
  }
  PoolScope scope(4);
  struct Shared {
    std::atomic<bool> release{false};
    std::atomic<int> started{0}, finished{0};
    std::thread::id caller;
    std::atomic<bool> onCaller{false};
  } shared;
  shared.caller = std::this_thread::get_id();
  auto task = [](void* c, int i) {
    Shared* s = static_cast<Shared*>(c);
    if (std::this_thread::get_id() == s->caller) s->onCaller = true;
    ++s->started;
    EXPECT_TRUE(waitUntil([s] { return s->release.load(); }));
    ++s->finished;
    if (i == 2) throw std::bad_alloc();
  };
  WorkerTasks* tasks = beginWorkerTasks(3, task, &shared);
  ASSERT_NE(tasks, nullptr);
  // The caller is back while every task waits for it; a call made meanwhile runs on its own thread.
  EXPECT_TRUE(waitUntil([&] { return shared.started == 3; })) << "all three run at once, on workers";
  std::vector<std::thread::id> ids(4);
  auto meanwhile = [&](int i) { ids[i] = std::this_thread::get_id(); };
  EXPECT_TRUE(runWorkerTasksOf(4, meanwhile));
  for (const std::thread::id& id : ids) EXPECT_EQ(id, shared.caller);
  EXPECT_EQ(beginWorkerTasks(2, task, &shared), nullptr) << "the pool is busy";
  shared.release = true;
  EXPECT_FALSE(endWorkerTasks(tasks)) << "a task threw";
  EXPECT_EQ(shared.finished, 3) << "the end waits for every task";
  EXPECT_FALSE(shared.onCaller);
  EXPECT_TRUE(endWorkerTasks(nullptr));
  // The pool is free again: a call runs on more than one thread. Two tasks each wait for the
  // other to start, which only two threads at once get past.
  std::atomic<int> started{0};
  auto meet = [&](int) {
    ++started;
    EXPECT_TRUE(waitUntil([&] { return started >= 2; })) << "the call after the work beside it ran on one thread";
  };
  EXPECT_TRUE(runWorkerTasksOf(2, meet));
  EXPECT_EQ(started, 2);
}

}  // namespace
