// UTF-8 decoding and encoding for the library and its users (RFC 3629): the parser's reading of
// UTF-8 input, the check that a file's 8-bit text is UTF-8, and UTF-16 texts written as UTF-8.
#include "xml/xml_utf8.h"

#include <cstring>

unsigned long xmlDecodeUtf8(const unsigned char* b, size_t left, size_t* used, bool* wellFormed) {
  if (wellFormed) *wellFormed = false;
  const unsigned lead = b[0];
  size_t extra;
  unsigned long value;
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte (RFC 3629 table)
  if (lead >= 0xC2 && lead <= 0xDF) extra = 1, value = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF) extra = 2, value = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4) extra = 3, value = lead & 0x07;
  else {
    *used = 1;  // a continuation byte, an overlong lead (C0, C1) or a byte above F4
    return 0xFFFD;
  }
  if (lead == 0xE0) low = 0xA0;        // overlong below U+0800
  else if (lead == 0xED) high = 0x9F;  // surrogates
  else if (lead == 0xF0) low = 0x90;   // overlong below U+10000
  else if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  for (size_t i = 1; i <= extra; ++i) {
    if (i >= left) {
      *used = 0;
      return 0;
    }
    unsigned next = b[i];
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) {
      *used = i;
      return 0xFFFD;
    }
    value = value << 6 | (next & 0x3F);
  }
  *used = 1 + extra;
  if (wellFormed) *wellFormed = true;
  return value;
}

namespace {
// Walks `text` as UTF-8: false at the first ill-formed or cut-off sequence. Each character goes
// to `out` as UTF-16 when it is given; *beyondAscii tells whether any was above 127.
bool readUtf8(const char* text, XmlString* out, bool* beyondAscii) {
  if (!text) return false;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(text);
  size_t left = std::strlen(text);
  *beyondAscii = false;
  while (left > 0) {
    if (!out) {  // a check alone passes over ASCII runs at once
      while (left > 0 && b[0] < 0x80) ++b, --left;
      if (left == 0) break;
    }
    unsigned long c = b[0];
    size_t used = 1;
    if (c >= 0x80) {
      bool wellFormed = false;
      c = xmlDecodeUtf8(b, left, &used, &wellFormed);
      if (!wellFormed) return false;
      *beyondAscii = true;
    }
    if (out) {
      if (c > 0xFFFF) {
        out->push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        out->push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
      } else {
        out->push_back(static_cast<char16_t>(c));
      }
    }
    b += used;
    left -= used;
  }
  return true;
}
}  // namespace

void xmlAppendUtf8Character(unsigned long c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | c >> 6));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | c >> 12));
    out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | c >> 18));
    out->push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool xmlIsUtf8(const char* text) {
  bool beyondAscii = false;
  return readUtf8(text, nullptr, &beyondAscii);
}

bool xmlIsUtf8BeyondAscii(const char* text) {
  bool beyondAscii = false;
  return readUtf8(text, nullptr, &beyondAscii) && beyondAscii;
}

bool xmlFromUtf8(const char* text, XmlString* out) {
  bool beyondAscii = false;
  out->clear();
  return readUtf8(text, out, &beyondAscii);
}

void xmlAppendUtf8(const XmlString& text, std::string* out) {
  for (size_t i = 0; i < text.size() && text[i] != 0; ++i) {
    unsigned long c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    xmlAppendUtf8Character(c, out);
  }
}
