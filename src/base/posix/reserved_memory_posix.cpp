// The reserved range natively: an anonymous private mapping (pages get memory when first written)
// whose pages are given back with madvise(MADV_DONTNEED), after which they read as zeros.
#include "base/reserved_memory.h"

#include <sys/mman.h>

unsigned char* reserveAddressRange(size_t size) {
  if (size == 0) size = 1;
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
}

bool commitAddressRange(unsigned char*, size_t, size_t, size_t) { return true; }

void decommitAddressRange(unsigned char* base, size_t size, size_t from, size_t to) {
  from = (from + ReservedPageBytes - 1) / ReservedPageBytes * ReservedPageBytes;
  to = to / ReservedPageBytes * ReservedPageBytes;
  if (to > size) to = size / ReservedPageBytes * ReservedPageBytes;
  if (from < to) madvise(base + from, to - from, MADV_DONTNEED);
}

void freeAddressRange(unsigned char* base, size_t size) {
  if (base) munmap(base, size == 0 ? 1 : size);
}
