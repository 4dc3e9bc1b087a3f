// Character sets of the XML library: the encoding ids, the names an XML declaration may use
// for them, 8-bit input through the code-page tables, and UTF-16 to 8-bit conversion.
#pragma once
#include <string>

typedef std::u16string XmlString;  // all text inside the library is UTF-16

enum XmlEncoding : int {
  XmlEncodingAscii = 1,      // output only: every character above 127 approximated in ASCII
  XmlEncodingCp1250 = 2,     // Windows code page 1250
  XmlEncodingCp1252 = 3,     // Windows code page 1252
  XmlEncodingLatin1 = 4,     // ISO 8859-1
  XmlEncodingLatin2 = 5,     // ISO 8859-2
  XmlEncodingUtf8 = 6,
  XmlEncodingUtf16 = 7,
};

// True when `text` holds exactly the characters of the ASCII string `ascii`.
bool xmlEqualsAscii(const XmlString& text, const char* ascii);

// The encoding id whose accepted names include `name` exactly (case as listed), or 0.
int xmlEncodingByName(const XmlString& name);

// The UTF-16 units of bytes 0x80-0xFF of an 8-bit encoding (2-5), or null for other ids.
const char16_t* xmlUpperHalf(int encoding);

// Converts `text` up to its first zero unit into `out`, one byte per unit (the lengths are
// equal): units 0-127 are copied; others go through the table of `encoding` (1-5), which gives
// the code page's byte, an ASCII approximation, or "?" outside the covered ranges. When
// `replacement` is nonzero, every byte below 128 produced for a unit above 127 becomes
// `replacement`. Returns XmlOk, or XmlMissingArgument for an encoding without a table.
int xmlToEightBit(const XmlString& text, int encoding, char replacement, std::string* out);
