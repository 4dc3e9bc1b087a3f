// The search for the end of entropy-coded data, or for its next marker, in a block of bytes: SSE2
// sixty-four bytes at a time where it is compiled in, a portable eight-bytes-at-a-time form otherwise.
#pragma once
#include <cstddef>

// True when a marker code ends entropy-coded data: anything but a stuffed 0x00 and RST0-RST7.
inline bool endsEntropyCodedData(unsigned char code) { return code != 0x00 && (code & 0xF8) != 0xD0; }

// Index of the first 0xFF in bytes[0..size) whose next byte ends entropy-coded data (see above).
// When no such pair lies wholly inside the block, returns size - 1 if the last byte is 0xFF (its
// next byte is not known yet) and size otherwise. A 0xFF never follows a 0xFF that continues the
// data (0x00 and RSTn are not 0xFF), so the first such pair is where a byte-wise walk stops.
size_t findEntropyCodedEnd(const unsigned char* bytes, size_t size);
// The portable form, used where SSE2 is not compiled in; exposed to compare the two.
size_t findEntropyCodedEndPortable(const unsigned char* bytes, size_t size);
// The same for the first 0xFF that is not a stuffed 0x00: any marker, RST0-RST7 included.
size_t findMarkerInEntropyCodedData(const unsigned char* bytes, size_t size);
size_t findMarkerInEntropyCodedDataPortable(const unsigned char* bytes, size_t size);
