// Lookup in a generated string table; natively also the string loader behind LoadText,
// which copies like the platform's loader: at most size-1 characters and a zero.
#include "uikit/text_table.h"

#include <algorithm>
#include <cstring>

#include "uikit/texts.h"

const char* findTextEntry(const TextTable& table, unsigned fullId) {
  const TextEntry* end = table.entries + table.count;
  const TextEntry* it = std::lower_bound(table.entries, end, fullId,
                                         [](const TextEntry& e, unsigned id) { return e.id < id; });
  return it != end && it->id == fullId ? it->text : nullptr;
}

#ifndef _WIN32
namespace {
const TextTable* activeTable = &QuillmarkTextTable;
}

void selectTextTable(const TextTable* table) { activeTable = table ? table : &QuillmarkTextTable; }

void loadStringEntry(unsigned fullId, char* buffer, int size) {
  const char* text = findTextEntry(*activeTable, fullId);
  if (!text || size <= 0) return;
  size_t n = std::min<size_t>(std::strlen(text), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text, n);
  buffer[n] = 0;
}
#else
void selectTextTable(const TextTable*) {}
#endif
