// PropertyList operations. The list grows geometrically (the observable behaviour of the
// one-entry growth is kept: indices, order, first match) and unique text lookups go through an
// open-addressing hash of the values, so gathering N files of C columns stays linear in N.
#include "batch/property_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

struct PropertyTextIndex {
  uint32_t slotCount;  // a power of two, at least twice the entries indexed
  uint32_t used;       // slots holding an entry index
  int32_t* slots;      // entry index, or -1 for an empty slot
};

namespace {

unsigned char lowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

// FNV-1a over the ASCII-lowered bytes, so that texts equal without case hash alike.
uint32_t hashNoCase(const char* text) {
  uint32_t h = 2166136261u;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    h ^= lowerAscii(*p);
    h *= 16777619u;
  }
  return h;
}

char* copyText(const char* text, bool* failed) {
  *failed = false;
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (!copy) {
    *failed = true;
    return nullptr;
  }
  std::memcpy(copy, text, n);
  return copy;
}

char* decimalText(int32_t key) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", static_cast<int>(key));
  bool failed;
  return copyText(digits, &failed);
}

// Room for one more entry: doubles the array (checked against the 32-bit count).
bool reserveEntry(PropertyList* list) {
  if (list->count < list->capacity) return true;
  int32_t grown = list->capacity < 4 ? 4 : list->capacity;
  if (grown > INT32_MAX / 2 || static_cast<size_t>(grown) * 2 > SIZE_MAX / sizeof(PropertyEntry)) return false;
  grown *= 2;
  void* entries = std::realloc(list->entries, static_cast<size_t>(grown) * sizeof(PropertyEntry));
  if (!entries) return false;
  list->entries = static_cast<PropertyEntry*>(entries);
  list->capacity = grown;
  return true;
}

// The slot where text is indexed, or the empty slot where it would go.
uint32_t probe(const PropertyList* list, const char* text, uint32_t hash) {
  const PropertyTextIndex* index = list->index;
  uint32_t mask = index->slotCount - 1;
  for (uint32_t slot = hash & mask;; slot = (slot + 1) & mask) {
    int32_t at = index->slots[slot];
    if (at < 0 || EqualAsciiNoCase(list->entries[at].text, text)) return slot;
  }
}

bool rebuildIndex(PropertyList* list, uint32_t slotCount);

// Indexes entry `at` unless an earlier entry with an equal text is indexed already.
bool indexEntry(PropertyList* list, int32_t at) {
  const char* text = list->entries[at].text;
  if (list->entries[at].kind != PropertyEntryText || !text) return true;
  PropertyTextIndex* index = list->index;
  if ((index->used + 1) * 2 > index->slotCount) {
    if (index->slotCount > UINT32_MAX / 2 || !rebuildIndex(list, index->slotCount * 2)) return false;
    index = list->index;
  }
  uint32_t slot = probe(list, text, hashNoCase(text));
  if (index->slots[slot] < 0) {
    index->slots[slot] = at;
    ++index->used;
  }
  return true;
}

// Replaces the index by one of slotCount slots holding every text entry in list order.
bool rebuildIndex(PropertyList* list, uint32_t slotCount) {
  if (static_cast<size_t>(slotCount) > SIZE_MAX / sizeof(int32_t)) return false;
  int32_t* slots = static_cast<int32_t*>(std::malloc(static_cast<size_t>(slotCount) * sizeof(int32_t)));
  if (!slots) return false;
  for (uint32_t i = 0; i < slotCount; ++i) slots[i] = -1;
  PropertyTextIndex* index = list->index;
  if (!index) {
    index = static_cast<PropertyTextIndex*>(std::malloc(sizeof(PropertyTextIndex)));
    if (!index) {
      std::free(slots);
      return false;
    }
  } else {
    std::free(index->slots);
  }
  index->slotCount = slotCount;
  index->used = 0;
  index->slots = slots;
  list->index = index;
  for (int32_t i = 0; i < list->count; ++i) indexEntry(list, i);
  return true;
}

bool ensureIndex(PropertyList* list) {
  if (list->index) return true;
  uint32_t slots = 16;
  while (slots < 2u * static_cast<uint32_t>(list->count) + 2u && slots < (1u << 30)) slots *= 2;
  return rebuildIndex(list, slots);
}

int32_t append(PropertyList* list, const PropertyEntry& entry) {
  if (!reserveEntry(list)) return -1;
  int32_t at = list->count++;
  list->entries[at] = entry;
  if (list->index && !indexEntry(list, at)) {
    // The index could not grow: drop it; the next unique lookup rebuilds it or fails cleanly.
    std::free(list->index->slots);
    std::free(list->index);
    list->index = nullptr;
  }
  return at;
}

}  // namespace

bool EqualAsciiNoCase(const char* a, const char* b) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
  for (;; ++p, ++q) {
    if (lowerAscii(*p) != lowerAscii(*q)) return false;
    if (!*p) return true;
  }
}

void InitPropertyList(PropertyList* list) {
  list->count = 0;
  list->capacity = 0;
  list->entries = nullptr;
  list->index = nullptr;
}

PropertyList* NewPropertyList() {
  PropertyList* list = static_cast<PropertyList*>(std::malloc(sizeof(PropertyList)));
  if (list) InitPropertyList(list);
  return list;
}

int32_t AddTextEntry(PropertyList* list, int32_t key, const char* text, bool unique) {
  if (unique && text) {
    if (!ensureIndex(list)) return -1;
    uint32_t slot = probe(list, text, hashNoCase(text));
    if (list->index->slots[slot] >= 0) return list->index->slots[slot];
  }
  bool failed;
  char* copy = copyText(text, &failed);
  char* name = decimalText(key);
  if (failed || !name) {
    std::free(copy);
    std::free(name);
    return -1;
  }
  int32_t at = append(list, PropertyEntry{PropertyEntryText, name, copy, nullptr});
  if (at < 0) {
    std::free(copy);
    std::free(name);
  }
  return at;
}

int32_t AddChildEntry(PropertyList* list, int32_t key, PropertyList* child) {
  char* name = decimalText(key);
  if (!name) return -1;
  int32_t at = append(list, PropertyEntry{PropertyEntryChild, name, nullptr, child});
  if (at < 0) std::free(name);
  return at;
}

int32_t EntryCount(const PropertyList* list) { return list->count; }

PropertyEntry* EntryAt(const PropertyList* list, int32_t index) {
  if (index < 0 || index >= list->count || !list->entries) return nullptr;
  return &list->entries[index];
}

PropertyEntry* FindEntryByName(const PropertyList* list, const char* name) {
  if (!name) return nullptr;
  for (int32_t i = 0; i < list->count; ++i) {
    PropertyEntry* entry = &list->entries[i];
    if (entry->name && EqualAsciiNoCase(entry->name, name)) return entry;
  }
  return nullptr;
}

void ClearPropertyList(PropertyList* list) {
  for (int32_t i = 0; i < list->count; ++i) {
    PropertyEntry* entry = &list->entries[i];
    std::free(entry->name);
    if (entry->kind == PropertyEntryText) std::free(entry->text);
    if (entry->kind == PropertyEntryChild && entry->child) {
      ClearPropertyList(entry->child);
      std::free(entry->child);
    }
    *entry = PropertyEntry{0, nullptr, nullptr, nullptr};
  }
  std::free(list->entries);
  if (list->index) {
    std::free(list->index->slots);
    std::free(list->index);
  }
  InitPropertyList(list);
}
