// Raw tables of the 8-bit code pages: the upper half of each as UTF-16 units, and the ASCII
// approximation of every character in the five Unicode ranges the 8-bit conversion covers.
#pragma once

extern const char16_t cp1250Upper[128];     // Windows-1250, bytes 0x80-0xFF
extern const char16_t cp1252Upper[128];     // Windows-1252
extern const char16_t iso8859_1Upper[128];  // ISO 8859-1
extern const char16_t iso8859_2Upper[128];  // ISO 8859-2

struct ApproximationRange {
  char16_t first;       // first character of the range
  char16_t last;        // last character (inclusive)
  const char* letters;  // one ASCII byte per character, 0 where nothing fits
};

enum { ApproximationRangeCount = 5 };
// U+00A0-U+019F, U+02C0-U+02DF, U+2010-U+203F, U+20AC, U+2122.
extern const ApproximationRange asciiApproximations[ApproximationRangeCount];
