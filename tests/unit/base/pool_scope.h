// The worker pool of the base tests set to a number of threads for one scope: the processor
// count assumed and the thread limit both, given back at the end.
#pragma once
#include "base/worker_pool.h"

struct PoolScope {
  explicit PoolScope(int threads) {
    assumeProcessorCount(threads);
    setWorkerThreadLimit(threads);
  }
  ~PoolScope() {
    assumeProcessorCount(0);
    setWorkerThreadLimit(0);
  }
  PoolScope(const PoolScope&) = delete;
  PoolScope& operator=(const PoolScope&) = delete;
};
