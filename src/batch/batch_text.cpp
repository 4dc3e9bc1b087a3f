// The string helpers of the operations over many files: plain C strings on the heap, so that
// the path arrays of a batch can be built and freed entry by entry.
#include "batch/batch_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* FileNamePart(const char* path) {
  if (!path) return nullptr;
  const char* p = path + std::strlen(path);
  while (p > path && p[-1] != '\\' && p[-1] != '/') --p;
  return p;
}

void JoinFolderPath(const char* folder, const char* name, char* path, int size) {
  if (size <= 0) return;
  size_t n = std::strlen(folder);
  const char* separator = (n > 0 && folder[n - 1] != '\\') ? "\\" : "";
  std::snprintf(path, static_cast<size_t>(size), "%s%s%s", folder, separator, name);
}

int CompareListTexts(const char* a, const char* b) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
  for (;; ++p, ++q) {
    int x = *p, y = *q;
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y || x == 0) return x - y;
  }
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
