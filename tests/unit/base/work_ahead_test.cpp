// The work-ahead pipeline: results in list order within the ahead limit, with or without workers
// (an item taken in turn left to the workers); exactly which items the workers make as the
// consumer moves on or passes items over, and which are the consumer's; the stop flag ending the
// items in hand; and a consumer waiting for an item in the making.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

#include "base/work_ahead.h"
#include "base/worker_pool.h"
#include "pool_scope.h"
#include "wait_until.h"

namespace {

// Long enough that only a hang reaches it.
const uint32_t HangBoundMs = 60000;

// What the jobs and discards of one pipeline did.
struct Record {
  std::mutex lock;
  std::condition_variable changed;
  std::set<int> madeByWorkers, madeHere, discarded;
  int started = 0;         // jobs begun
  std::atomic<int> taken{0};  // the consumer's item + 1, set before it asks
  std::atomic<int> tooFarAhead{0};
  int ahead = 0;

  // Waits (a hang bound only) until `done` holds under the lock.
  template <class F>
  bool waitFor(F done) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, std::chrono::milliseconds(HangBoundMs), done);
  }
};

void* recordingJob(void* context, int index, const WorkAheadWorker* worker) {
  Record* r = static_cast<Record*>(context);
  if (index - r->taken.load() >= r->ahead) ++r->tooFarAhead;
  std::lock_guard<std::mutex> hold(r->lock);
  (worker->number >= 0 ? r->madeByWorkers : r->madeHere).insert(index);
  ++r->started;
  r->changed.notify_all();
  return new int(index * 10);
}

void discardRecorded(void* context, int index, void* result) {
  Record* r = static_cast<Record*>(context);
  delete static_cast<int*>(result);
  std::lock_guard<std::mutex> hold(r->lock);
  r->discarded.insert(index);
}

std::set<int> madeByWorkers(Record& r) {
  std::lock_guard<std::mutex> hold(r.lock);
  return r.madeByWorkers;
}

TEST(WorkAhead, ResultsInOrderWithinTheAheadLimitWithOrWithoutWorkers) {
  PoolScope scope(8);
  for (int workers : {0, 1, 4}) {
    Record r;
    r.ahead = 3;
    WorkAhead* work = startWorkAhead(200, workers, r.ahead, recordingJob, discardRecorded, &r);
    ASSERT_NE(nullptr, work);
    int takenCount = 0;
    for (int i = 0; i < 200; ++i) {
      if (i == 50) i = 60;  // ten items passed over: never taken, released at the stop
      r.taken = i + 1;
      int* result = static_cast<int*>(takeWorkAheadResult(work, i));
      ASSERT_NE(nullptr, result) << i;
      EXPECT_EQ(i * 10, *result);
      delete result;
      ++takenCount;
      EXPECT_EQ(nullptr, takeWorkAheadResult(work, i));  // each item once
      if (i == 150) break;  // stopped early: the items made ahead are discarded
    }
    stopWorkAhead(work);
    EXPECT_EQ(0, r.tooFarAhead.load()) << workers << " workers";
    // Every result is taken or discarded, none made twice; passed-over items are mostly not made.
    EXPECT_EQ(r.started, takenCount + static_cast<int>(r.discarded.size())) << workers << " workers";
    EXPECT_EQ(r.started, static_cast<int>(r.madeByWorkers.size() + r.madeHere.size())) << workers << " workers";
    EXPECT_LE(r.started, takenCount + 2 * r.ahead) << workers << " workers";
    // With workers the consumer leaves every item it takes in turn to them and keeps to its own work.
    EXPECT_TRUE(workers == 0 ? r.madeByWorkers.empty() : r.madeHere.empty()) << workers << " workers";
  }
}

// With an idle wait after every move of the consumer, the items the workers have made are known
// exactly: up to `ahead` beyond the consumer, never an item it passed over.
TEST(WorkAhead, WorkersGoExactlyAheadOfTheConsumerAndPassOverWhatItPassedOver) {
  PoolScope scope(4);
  Record r;
  r.ahead = 2;
  r.taken = 1 << 20;  // the limit is checked exactly below
  WorkAhead* work = startWorkAhead(12, 3, r.ahead, recordingJob, discardRecorded, &r);
  ASSERT_NE(nullptr, work);
  ASSERT_TRUE(waitWorkAheadIdle(work, HangBoundMs));
  EXPECT_EQ(madeByWorkers(r), (std::set<int>{0, 1}));  // before the first take: items 0 .. -1 + 2

  void* result = nullptr;
  ASSERT_EQ(WorkAheadMade, takeWorkAhead(work, 0, &result, nullptr, nullptr));
  EXPECT_EQ(0, *static_cast<int*>(result));
  delete static_cast<int*>(result);
  ASSERT_TRUE(waitWorkAheadIdle(work, HangBoundMs));
  EXPECT_EQ(madeByWorkers(r), (std::set<int>{0, 1, 2}));

  ASSERT_EQ(WorkAheadMade, takeWorkAhead(work, 1, &result, nullptr, nullptr));
  delete static_cast<int*>(result);
  ASSERT_TRUE(waitWorkAheadIdle(work, HangBoundMs));
  EXPECT_EQ(madeByWorkers(r), (std::set<int>{0, 1, 2, 3}));

  // Items 2..5 passed over: 6 was begun by nobody, so it is the consumer's; the workers go on
  // with 7 and 8 and never begin 4 or 5.
  EXPECT_EQ(WorkAheadYours, takeWorkAhead(work, 6, &result, nullptr, nullptr));
  EXPECT_EQ(nullptr, result);
  ASSERT_TRUE(waitWorkAheadIdle(work, HangBoundMs));
  EXPECT_EQ(madeByWorkers(r), (std::set<int>{0, 1, 2, 3, 7, 8}));
  EXPECT_EQ(WorkAheadYours, takeWorkAhead(work, 4, &result, nullptr, nullptr));  // taken late
  EXPECT_EQ(WorkAheadTaken, takeWorkAhead(work, 6, &result, nullptr, nullptr));
  EXPECT_EQ(WorkAheadTaken, takeWorkAhead(work, 12, &result, nullptr, nullptr));

  ASSERT_EQ(WorkAheadMade, takeWorkAhead(work, 7, &result, nullptr, nullptr));
  EXPECT_EQ(70, *static_cast<int*>(result));
  delete static_cast<int*>(result);
  ASSERT_TRUE(waitWorkAheadIdle(work, HangBoundMs));
  EXPECT_EQ(madeByWorkers(r), (std::set<int>{0, 1, 2, 3, 7, 8, 9}));
  stopWorkAhead(work);  // the workers wait at the limit: the stop must end that wait
  EXPECT_EQ(r.discarded, (std::set<int>{2, 3, 8, 9}));  // made and never taken
  EXPECT_TRUE(r.madeHere.empty());
}

// Jobs that last until the stop: the stop flag reaches them, and no other item is begun after.
void* jobUntilStop(void* context, int index, const WorkAheadWorker* worker) {
  Record* r = static_cast<Record*>(context);
  {
    std::lock_guard<std::mutex> hold(r->lock);
    r->madeByWorkers.insert(index);
    ++r->started;
    r->changed.notify_all();
  }
  EXPECT_TRUE(waitUntil([worker] { return workAheadStopping(worker->work); }));
  return new int(index);
}

TEST(WorkAhead, TheStopFlagEndsTheItemsInHandAndNoOtherIsBegun) {
  PoolScope scope(4);
  Record r;
  WorkAhead* work = startWorkAhead(10, 2, 10, jobUntilStop, discardRecorded, &r);
  ASSERT_NE(nullptr, work);
  EXPECT_FALSE(workAheadStopping(work));
  ASSERT_TRUE(r.waitFor([&r] { return r.started == 2; }));  // both workers hold an item
  stopWorkAhead(work);
  EXPECT_EQ(2, r.started);
  EXPECT_EQ(r.discarded, r.madeByWorkers);  // the results of the items in hand are released
}

// The consumer waits for an item a worker is making: its callback runs while it waits (here the
// job goes on only once it has run), and the item is handed over when it is made.
struct Held {
  std::mutex lock;
  std::condition_variable changed;
  bool begun = false;
  int waitingCalls = 0;
};

void* jobHeldUntilTheConsumerWaits(void* context, int index, const WorkAheadWorker*) {
  Held* h = static_cast<Held*>(context);
  std::unique_lock<std::mutex> hold(h->lock);
  if (index == 0) {
    h->begun = true;
    h->changed.notify_all();
    h->changed.wait_for(hold, std::chrono::milliseconds(HangBoundMs), [h] { return h->waitingCalls > 0; });
  }
  return new int(index + 100);
}

void discardHeld(void*, int, void* result) { delete static_cast<int*>(result); }

void countWaiting(void* user) {
  Held* h = static_cast<Held*>(user);
  std::lock_guard<std::mutex> hold(h->lock);
  ++h->waitingCalls;
  h->changed.notify_all();
}

TEST(WorkAhead, AConsumerWaitsForAnItemInTheMakingAndKeepsItsDisplayGoing) {
  PoolScope scope(4);
  Held h;
  WorkAhead* work = startWorkAhead(3, 1, 3, jobHeldUntilTheConsumerWaits, discardHeld, &h);
  ASSERT_NE(nullptr, work);
  {
    std::unique_lock<std::mutex> hold(h.lock);
    ASSERT_TRUE(h.changed.wait_for(hold, std::chrono::milliseconds(HangBoundMs), [&h] { return h.begun; }));
  }
  void* result = nullptr;
  ASSERT_EQ(WorkAheadMade, takeWorkAhead(work, 0, &result, countWaiting, &h));
  EXPECT_EQ(100, *static_cast<int*>(result));
  delete static_cast<int*>(result);
  {
    std::lock_guard<std::mutex> hold(h.lock);
    EXPECT_GE(h.waitingCalls, 1);
  }
  int* second = static_cast<int*>(takeWorkAheadResult(work, 1));  // left to the worker
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(101, *second);
  delete second;
  stopWorkAhead(work);
}

}  // namespace
