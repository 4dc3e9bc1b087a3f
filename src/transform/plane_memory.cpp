// Large transform memory: on Linux aligned to 2 MiB and advised for transparent huge pages (one page
// fault per 2 MiB instead of per 4 KiB, and fewer address-translation misses); plain heap elsewhere.
#include "transform/plane_memory.h"

#include <cstdlib>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {
enum : size_t { LargePageSize = size_t(2) << 20 };
}

void* allocatePlaneMemory(size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= LargePageSize) {
    void* memory = nullptr;
    if (posix_memalign(&memory, LargePageSize, bytes) != 0) return nullptr;
    madvise(memory, bytes & ~(LargePageSize - 1), MADV_HUGEPAGE);  // a hint: failure changes nothing
    return memory;
  }
#endif
  return std::malloc(bytes);
}

void freePlaneMemory(void* memory) { std::free(memory); }
