// The new-name rules of the batch renames. Lengths are size_t throughout: a count from an edit
// field (up to 4294967295) only clamps against the stem, it never wraps an index.
#include "batch/rename_rules.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "batch/batch_text.h"

// Scans back from the end for the last separator and looks for the dot only behind it, so a dot in
// a folder name is not mistaken for an extension. For "C:\a\photo.jpg" this gives length 14,
// separator 4 and dot 10.
RenameParts SplitRenamePath(const char* path) {
  RenameParts parts = {std::strlen(path), 0, 0};
  size_t k = parts.length;
  while (k > 0 && path[k - 1] != '\\' && path[k - 1] != '/') --k;
  parts.separator = k > 0 ? k - 1 : 0;
  const char* dot = std::strrchr(path + k, '.');
  parts.dot = dot && dot != path ? static_cast<size_t>(dot - path) : parts.length;
  return parts;
}

namespace {

// The start of the stem: behind the separator, or 0 when the path is a bare name.
size_t stemStart(const char* path, const RenameParts& parts) {
  // A separator value of 0 stands both for a bare name and for a path that begins with a
  // separator, so the character itself decides which it is.
  return (path[parts.separator] == '\\' || path[parts.separator] == '/') ? parts.separator + 1 : 0;
}

// folder part + a + stem[from, to) + b + extension, on the heap.
char* assemble(const char* path, const RenameParts& parts, const char* a, size_t from, size_t to, const char* b) {
  const size_t head = stemStart(path, parts);
  const size_t la = a ? std::strlen(a) : 0, lb = b ? std::strlen(b) : 0;
  const size_t extension = parts.length - parts.dot;
  char* result = static_cast<char*>(std::malloc(head + la + (to - from) + lb + extension + 1));
  if (!result) return nullptr;
  char* p = result;
  std::memcpy(p, path, head);
  p += head;
  if (la) std::memcpy(p, a, la);
  p += la;
  std::memcpy(p, path + from, to - from);
  p += to - from;
  if (lb) std::memcpy(p, b, lb);
  p += lb;
  // The extra byte is the terminating zero; with no extension it is all that is copied.
  std::memcpy(p, path + parts.dot, extension + 1);
  return result;
}

}  // namespace

char* ExtensionCaseName(const char* path, bool toLower) {
  char* result = DuplicateText(path);
  if (!result) return nullptr;
  const RenameParts parts = SplitRenamePath(result);
  for (size_t i = parts.dot; i < parts.length; ++i) {
    char& c = result[i];
    if (toLower && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!toLower && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

char* AffixedName(const char* path, const char* prefix, const char* suffix) {
  const RenameParts parts = SplitRenamePath(path);
  return assemble(path, parts, prefix, stemStart(path, parts), parts.dot, suffix);
}

char* StrippedName(const char* path, unsigned first, unsigned last) {
  const RenameParts parts = SplitRenamePath(path);
  const size_t stem = stemStart(path, parts);
  // Both counts are compared with the room left before any adding, so a huge count selects the dot
  // and leaves the stem empty. For "C:\a\photo.jpg" with first 2 and last 1, start is 7 and end is
  // 9, giving "C:\a\ot.jpg".
  const size_t start = parts.dot - stem > first ? stem + first : parts.dot;
  const size_t end = parts.dot - start > last ? parts.dot - last : start;
  return assemble(path, parts, nullptr, start, end, nullptr);
}

int RenumberDigits(int count) { return count >= 10000 ? 5 : count >= 1000 ? 4 : 3; }

namespace {
int comparePaths(const void* a, const void* b) {
  const char* x = *static_cast<char* const*>(a);
  const char* y = *static_cast<char* const*>(b);
  // A single null compares as greater and two nulls as equal, so CompareListTexts only sees real
  // texts.
  if (!x || !y) return (x == nullptr) - (y == nullptr);
  return CompareListTexts(x, y);
}
}  // namespace

void SortForRenumbering(char** paths, int count) {
  if (paths && count > 1) std::qsort(paths, static_cast<size_t>(count), sizeof(char*), comparePaths);
}

RenumberResult RenumberedName(const char* folder, const char* path, unsigned offset, int index, int count,
                              char** newPath) {
  *newPath = nullptr;
  // Added in 64 bits, since an unsigned offset plus an index can exceed 32 bits and would wrap
  // past the limit test.
  const uint64_t number = static_cast<uint64_t>(offset) + static_cast<uint64_t>(index < 0 ? 0 : index);
  if (number > static_cast<uint64_t>(RenumberLargestNumber)) return RenumberNumberTooLarge;
  const RenameParts parts = SplitRenamePath(path);
  char name[64];
  // The precision is a minimum width: number 7 among 1200 files prints as "0007", while a longer
  // number keeps all its digits.
  const int digits = std::snprintf(name, sizeof name, "%.*u", RenumberDigits(count), static_cast<unsigned>(number));
  // The number has at most 10 digits here, so the limit minus digits stays positive and the cast
  // is sound. This test also keeps the copy below inside name; three digits leave 12 bytes for the
  // extension with its dot.
  if (digits < 0 || parts.length - parts.dot > static_cast<size_t>(RenumberNameLimit - digits)) {
    return RenumberNameTooLong;
  }
  std::memcpy(name + digits, path + parts.dot, parts.length - parts.dot + 1);
  // Room for the folder, one separator, the name and the terminating zero.
  const size_t size = std::strlen(folder) + 1 + std::strlen(name) + 1;
  char* result = static_cast<char*>(std::malloc(size));
  if (!result) return RenumberNoMemory;
  JoinFolderPath(folder, name, result, static_cast<int>(size));
  *newPath = result;
  return RenumberMade;
}
