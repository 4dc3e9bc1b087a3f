// Reading a stretch of an open file at an offset without moving its position, so that several
// worker threads can fill one buffer from one open file at once (posix/ and win32/ each have one).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Reads exactly count bytes of the file at offset into buffer; false on a failure or a file that
// ends before them. The file's own position is left to the caller to place again.
bool readFileAt(FILE* file, int64_t offset, void* buffer, size_t count);
