// The reserved range on Windows: VirtualAlloc reserves the addresses, commits the pages about to be
// read into and decommits those behind; nothing maps the file itself, so it can be replaced.
#include "base/reserved_memory.h"

#include <windows.h>

unsigned char* reserveAddressRange(size_t size) {
  if (size == 0) size = 1;
  return static_cast<unsigned char*>(VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS));
}

bool commitAddressRange(unsigned char* base, size_t size, size_t from, size_t to) {
  from = from / ReservedPageBytes * ReservedPageBytes;
  if (to > size) to = size;
  if (from >= to) return true;
  return VirtualAlloc(base + from, to - from, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

void decommitAddressRange(unsigned char* base, size_t size, size_t from, size_t to) {
  from = (from + ReservedPageBytes - 1) / ReservedPageBytes * ReservedPageBytes;
  to = to / ReservedPageBytes * ReservedPageBytes;
  if (to > size) to = size / ReservedPageBytes * ReservedPageBytes;
  if (from < to) VirtualFree(base + from, to - from, MEM_DECOMMIT);
}

void freeAddressRange(unsigned char* base, size_t) {
  if (base) VirtualFree(base, 0, MEM_RELEASE);
}
