// The string helpers of the operations over many files: plain C strings on the heap, so that
// the path arrays of a batch can be built and freed entry by entry.
#include "batch/batch_text.h"

#include <cstdlib>
#include <cstring>

const char* FileNamePart(const char* path) {
  if (!path) return nullptr;
  const char* p = path + std::strlen(path);
  while (p > path && p[-1] != '\\' && p[-1] != '/') --p;
  return p;
}

char* DuplicateText(const char* text) {
  if (!text || !text[0]) return nullptr;
  const size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(size));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

void FreeAndClear(char** pointer) {
  if (!pointer) return;
  std::free(*pointer);
  *pointer = nullptr;
}
