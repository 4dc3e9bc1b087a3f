// PropertyList: the growable list of named entries in which the metadata export gathers its
// column titles and, per file, its cells. Entries are text entries or owned child lists.
#pragma once
#include <cstdint>

struct PropertyList;

enum : int32_t {
  PropertyEntryText = 1,   // value is `text`
  PropertyEntryChild = 2,  // value is `child`
};

struct PropertyEntry {
  int32_t kind;         // PropertyEntryText or PropertyEntryChild
  char* name;           // heap text (the export stores a decimal number), owned
  char* text;           // kind 1: heap text or null, owned
  PropertyList* child;  // kind 2: heap list, owned (cleared and freed with the entry)
};

struct PropertyTextIndex;  // hash of the text entries' values (property_list.cpp)

struct PropertyList {
  int32_t count;               // entries in use
  int32_t capacity;            // entries allocated
  PropertyEntry* entries;      // null while nothing was ever added
  PropertyTextIndex* index;    // built by the first unique AddTextEntry, kept up to date after
};

// An empty list (count 0, no array).
void InitPropertyList(PropertyList* list);
// A heap list made by InitPropertyList; null when memory runs out. Owned by whoever adds it
// with AddChildEntry, or freed with ClearPropertyList and free().
PropertyList* NewPropertyList();

// With unique set and text not null: the index of the first text entry whose value equals text
// (ASCII case-insensitively), when there is one. Otherwise appends {text, decimal key, copy of
// text (null stays null)} and returns its index. -1 when memory runs out (nothing added).
// A unique lookup is a hash probe, not a walk of the list.
int32_t AddTextEntry(PropertyList* list, int32_t key, const char* text, bool unique);
// Appends {child, decimal key, child} and returns its index; the entry owns child from then on.
// -1 when memory runs out: nothing added and child stays the caller's.
int32_t AddChildEntry(PropertyList* list, int32_t key, PropertyList* child);

int32_t EntryCount(const PropertyList* list);
// The entry at index, or null when index < 0, index >= count or there is no array.
PropertyEntry* EntryAt(const PropertyList* list, int32_t index);
// The first entry with a non-null name equal to name (ASCII case-insensitive), or null.
PropertyEntry* FindEntryByName(const PropertyList* list, const char* name);

// Frees every entry's name, text entries' values and child lists (cleared, then freed), then
// the array and the index; the list is empty again and can be reused.
void ClearPropertyList(PropertyList* list);

// ASCII case-insensitive equality of two zero-terminated texts (bytes above 127 compare exactly).
bool EqualAsciiNoCase(const char* a, const char* b);
