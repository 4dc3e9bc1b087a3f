// Whether two files hold the same bytes, for a download that finds a photograph already copied:
// the sizes are compared first and the bytes only when the sizes agree.
#pragma once

// True when `a` and `b` can both be read and hold the same bytes; false when they differ or
// either cannot be read (a folder, a missing file, a read error).
bool SameFileBytes(const char* a, const char* b);
