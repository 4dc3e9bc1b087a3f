// readFileAt natively: pread on the file's descriptor, which leaves the position shared by the
// threads alone; interrupted and partial reads go on where they stopped.
#include "base/file_read.h"

#include <cerrno>
#include <unistd.h>

bool readFileAt(FILE* file, int64_t offset, void* buffer, size_t count) {
  const int descriptor = fileno(file);
  char* at = static_cast<char*>(buffer);
  while (count > 0) {
    const ssize_t got = pread(descriptor, at, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    offset += got;
    count -= static_cast<size_t>(got);
  }
  return true;
}
