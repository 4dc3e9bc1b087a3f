// Huffman table records of a JPEG file (ITU-T T.81 annex C): the raw DHT fields, the windowed
// decoding lookup walked one code length at a time, the per-symbol codes and the encoder statistics.
#pragma once
#include <cstdint>

struct JpegFile;

enum : int {
  HuffmanSlotCount = 8,       // AC table Th in slot Th, DC table Th in slot Th + 4
  HuffmanLookupSize = 1024,   // entries of one lookup array
};

struct HuffmanWindow {
  int32_t offset;  // an L-bit string w is looked up at lookup[offset + (w & mask)]
  int32_t mask;    // 0 for lengths beyond the table's longest code (no window)
};

struct HuffmanCode {
  uint16_t code;    // code bits, right-aligned
  uint16_t length;  // 0: the symbol has no code
};

struct HuffmanFrequency {
  int32_t count;   // occurrences counted by the encoder's statistics pass
  int32_t symbol;  // the symbol the count belongs to (entries get sorted by count)
};

struct HuffmanTable {
  // Filled by the segment reader from a DHT segment (or by the encoder when it replaces a table).
  uint8_t defined;              // nonzero once a DHT segment has filled the record
  int32_t segment;              // number of the defining DHT segment, from 0 in file order
  int32_t classByte;            // Tc (high nibble) and Th (low nibble) exactly as read
  uint8_t counts[16];           // counts[L-1] = number of codes of length L
  uint8_t symbols[256];         // symbol values in DHT order
  int32_t symbolCount;          // number of symbols
  // Derived by buildHuffmanTable.
  int16_t* lookup;              // HuffmanLookupSize entries (symbol or -1), owned; null when not built
  HuffmanWindow windows[16];    // per code length L, windows[L-1]
  HuffmanCode codes[256];       // per symbol value
  // Encoder workspace (scan re-encoding).
  HuffmanFrequency frequency[256];
};

// Fills lookup, windows and codes of huffman[slot] of `file` from 16 counts and the symbols
// (the arrays may be the slot's own). Releases any previous lookup first. False when the lookup
// cannot be allocated: the slot then has no lookup and `file->error` is JpegErrorNoMemory.
// A window with mask 0 marks a code length beyond the longest code: decoding stops there.
bool buildHuffmanTable(JpegFile* file, int slot, const uint8_t counts[16], const uint8_t symbols[256]);

// Releases the lookup array of one record (null afterwards).
void releaseHuffmanLookup(HuffmanTable* table);
