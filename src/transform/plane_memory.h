// Memory for the coefficient store's chunks and index and the row windows: megabytes written once,
// front to back. Where the system offers large pages they back it, which saves most page faults.
#pragma once
#include <cstddef>

// Uninitialised memory of `bytes` bytes, or null; release it with freePlaneMemory.
void* allocatePlaneMemory(size_t bytes);
void freePlaneMemory(void* memory);
