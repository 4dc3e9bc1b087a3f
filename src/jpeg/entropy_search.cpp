// Finding the marker that ends entropy-coded data, or the next one, without a call or a branch
// per byte: SSE2 looks at sixty-four byte pairs at a time; the portable form skips words with no 0xFF.
#include "jpeg/entropy_search.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// What ends a search: the code after a 0xFF that the caller stops at.
inline bool endsData(unsigned char code) { return endsEntropyCodedData(code); }
inline bool isMarker(unsigned char code) { return code != 0x00; }

// The 0xFF bytes of bytes[at..at + count) one by one, from `at` on; size is the block's end.
// Returns the index as the searches do, or `size` when none of them decides.
template <bool (*stops)(unsigned char)>
inline size_t checkCandidates(const unsigned char* bytes, size_t at, size_t count, size_t size) {
  for (size_t i = at; i < at + count; ++i) {
    if (bytes[i] != 0xFF) continue;
    if (i + 1 >= size || stops(bytes[i + 1])) return i;
  }
  return size;
}

template <bool (*stops)(unsigned char)>
size_t searchPortable(const unsigned char* bytes, size_t size) {
  const uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    uint64_t inverted = ~word;  // a 0xFF byte becomes a zero byte
    if (((inverted - ones) & ~inverted & highs) == 0) continue;
    size_t found = checkCandidates<stops>(bytes, i, 8, size);
    if (found != size) return found;
  }
  return checkCandidates<stops>(bytes, i, size - i, size);
}

#if defined(__SSE2__)
// Each 0xFF among the sixteen bytes at p whose next byte (at p + 1) is not a stuffed 0x00.
inline __m128i unstuffedFF(const unsigned char* p) {
  const __m128i ff = _mm_set1_epi8(static_cast<char>(0xFF)), zero = _mm_setzero_si128();
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
  return _mm_andnot_si128(_mm_cmpeq_epi8(next, zero), _mm_cmpeq_epi8(bytes, ff));
}

// Entropy-coded data holds a 0xFF about every hundred bytes, nearly all of them stuffed: a branch
// on "any 0xFF here" would be mispredicted half the time, so the stuffing is judged in the same
// registers, and the loop leaves them only for a 0xFF followed by another code: the ending marker,
// or a restart marker (passed over when the search is for the end).
template <bool (*stops)(unsigned char)>
size_t search(const unsigned char* bytes, size_t size) {
  size_t i = 0;
  for (; i + 65 <= size; i += 64) {  // the next byte of the block's last is read too
    const unsigned char* p = bytes + i;
    __m128i a = unstuffedFF(p), b = unstuffedFF(p + 16), c = unstuffedFF(p + 32), d = unstuffedFF(p + 48);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) continue;
    uint64_t mask = static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(a))) |
                    static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(b))) << 16 |
                    static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(c))) << 32 |
                    static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(d))) << 48;
    do {
      size_t at = i + static_cast<size_t>(__builtin_ctzll(mask));
      if (stops(bytes[at + 1])) return at;
      mask &= mask - 1;
    } while (mask);
  }
  return i + searchPortable<stops>(bytes + i, size - i);
}
#else
template <bool (*stops)(unsigned char)>
size_t search(const unsigned char* bytes, size_t size) {
  return searchPortable<stops>(bytes, size);
}
#endif

}  // namespace

size_t findEntropyCodedEnd(const unsigned char* bytes, size_t size) { return search<endsData>(bytes, size); }
size_t findEntropyCodedEndPortable(const unsigned char* bytes, size_t size) {
  return searchPortable<endsData>(bytes, size);
}
size_t findMarkerInEntropyCodedData(const unsigned char* bytes, size_t size) { return search<isMarker>(bytes, size); }
size_t findMarkerInEntropyCodedDataPortable(const unsigned char* bytes, size_t size) {
  return searchPortable<isMarker>(bytes, size);
}
