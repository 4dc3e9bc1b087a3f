// Memory for whole coefficient planes: tens of megabytes written once in a scattered order. Where the
// system offers large pages they back it, which saves most page faults and address-translation misses.
#pragma once
#include <cstddef>

// Uninitialised memory of `bytes` bytes, or null; release it with freePlaneMemory.
void* allocatePlaneMemory(size_t bytes);
void freePlaneMemory(void* memory);
