// Construction of the Huffman table records: canonical codes per T.81 annex C and a compact lookup
// that holds, per code length, a window over only the codes and prefixes that occur at that length.
#include "jpeg/huffman_table.h"

#include <cstdlib>
#include <cstring>

#include "jpeg/jpeg_file.h"

void releaseHuffmanLookup(HuffmanTable* table) {
  std::free(table->lookup);
  table->lookup = nullptr;
}

// The mask of the next code length: 1 when at most one entry was left free at this length,
// else 4*b - 1 with b the highest power of two not above the span.
static int32_t nextWindowMask(int32_t span) {
  if (span <= 0) return 1;
  int32_t b = 0x8000;
  while (b > span) b >>= 1;
  return 4 * b - 1;
}

bool buildHuffmanTable(JpegFile* file, int slot, const uint8_t counts[16], const uint8_t symbols[256]) {
  if (!file || slot < 0 || slot >= HuffmanSlotCount || !counts || !symbols) return false;
  HuffmanTable* table = &file->huffman[slot];
  // The arrays may be the record's own: take copies before clearing anything.
  uint8_t countCopy[16];
  uint8_t symbolCopy[256];
  std::memcpy(countCopy, counts, sizeof countCopy);
  std::memcpy(symbolCopy, symbols, sizeof symbolCopy);

  releaseHuffmanLookup(table);
  std::memset(table->windows, 0, sizeof table->windows);
  std::memset(table->codes, 0, sizeof table->codes);
  int16_t* lookup = static_cast<int16_t*>(std::calloc(HuffmanLookupSize, sizeof(int16_t)));
  if (!lookup) {
    file->error = JpegErrorNoMemory;
    return false;
  }
  table->lookup = lookup;

  int maxLength = 0;
  for (int L = 16; L >= 1; --L) {
    if (countCopy[L - 1] != 0) {
      maxLength = L;
      break;
    }
  }
  int32_t code = 0;
  int k = 0;
  int32_t pos = 0;
  int32_t mask = 1;
  for (int L = 1; L <= maxLength; ++L) {
    table->windows[L - 1].offset = pos - (code & mask);
    table->windows[L - 1].mask = mask;
    for (int n = 0; n < countCopy[L - 1]; ++n) {
      if (pos >= HuffmanLookupSize || k >= 256) return true;
      uint8_t symbol = symbolCopy[k++];
      lookup[pos++] = symbol;
      table->codes[symbol].code = static_cast<uint16_t>(code);
      table->codes[symbol].length = static_cast<uint16_t>(L);
      ++code;
    }
    for (int32_t w = code & mask; w <= mask; ++w) {
      if (pos >= HuffmanLookupSize) return true;
      lookup[pos++] = -1;
    }
    mask = nextWindowMask(mask - (code & mask));
    code *= 2;
  }
  return true;
}
