// UTF-8 beside the library's UTF-16 texts: one character decoded by the well-formed byte
// sequences of RFC 3629, the check of a whole 8-bit text, and UTF-16 written out as UTF-8.
#pragma once
#include <cstddef>
#include <string>

#include "xml/xml_encoding.h"

// One UTF-8 character from b (left > 0 bytes, b[0] >= 0x80). *used is the bytes taken: the
// whole sequence, the maximal ill-formed part (then the result is U+FFFD and *wellFormed, when
// given, false), or 0 when a well-formed start is cut off by the end.
unsigned long xmlDecodeUtf8(const unsigned char* b, size_t left, size_t* used, bool* wellFormed = nullptr);

// True when the zero-terminated `text` is well-formed UTF-8 (plain ASCII is); false for null.
bool xmlIsUtf8(const char* text);
// True when `text` is well-formed UTF-8 and holds at least one character above 127.
bool xmlIsUtf8BeyondAscii(const char* text);

// The UTF-8 bytes of character `c` (at most U+10FFFF), appended to `out`.
void xmlAppendUtf8Character(unsigned long c, std::string* out);
// `text` up to its first zero unit as UTF-8, appended to `out`: surrogate pairs as the character
// they make, a lone surrogate as U+FFFD.
void xmlAppendUtf8(const XmlString& text, std::string* out);
// The well-formed UTF-8 `text` (zero-terminated) as UTF-16; false, `out` unspecified, when it is not.
bool xmlFromUtf8(const char* text, XmlString* out);
