// The generated string tables of both programs as plain data (Windows-1250 bytes), for the
// native build's lookup and for tests that check every copy is complete.
#pragma once

struct TextEntry {
  unsigned id;       // text id + language offset
  const char* text;  // Windows-1250
};

struct TextTable {
  const TextEntry* entries;  // sorted by id
  unsigned count;
};

extern const TextTable QuillmarkTextTable;  // the main program's texts
extern const TextTable QmclearTextTable;    // the uninstaller's texts

// The text of string entry `fullId` in `table`, or null.
const char* findTextEntry(const TextTable& table, unsigned fullId);

// Natively: which table loadStringEntry reads (the main program's unless changed).
void selectTextTable(const TextTable* table);
