// An address range reserved once and given pages in stretches: the stream's window over a source
// file keeps the file's offsets as addresses while only the stretch being read holds memory.
#pragma once
#include <cstddef>

enum : size_t { ReservedPageBytes = size_t(1) << 16 };  // the unit of commit and release (64 KiB)

// Reserves size bytes of address space without memory behind it; null when there is no room.
unsigned char* reserveAddressRange(size_t size);
// Gives memory to the pages of [base + from, base + to) (rounded out to whole pages, inside the range
// of size bytes); false when memory is short. Pages that already have memory keep their bytes.
bool commitAddressRange(unsigned char* base, size_t size, size_t from, size_t to);
// Gives back the memory of the whole pages inside [base + from, base + to); their bytes are lost.
void decommitAddressRange(unsigned char* base, size_t size, size_t from, size_t to);
// Frees the range; null is ignored.
void freeAddressRange(unsigned char* base, size_t size);
