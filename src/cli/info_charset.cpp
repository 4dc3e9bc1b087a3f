// Conversion of the product's 8-bit texts (Windows-1250 or Windows-1252) to UTF-8 for the
// command line on systems whose terminals speak UTF-8, through the XML library's code-page tables.
#include "cli/info_charset.h"

#include "xml/code_page_tables.h"

namespace {
void appendUtf8(std::string& out, unsigned c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}
}  // namespace

std::string ansiToUtf8(const char* text, int codePage) {
  std::string out;
  if (!text) return out;
  const char16_t* table = codePage == 1250 ? cp1250Upper : cp1252Upper;  // bytes below 0x80 are ASCII in both
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    appendUtf8(out, *p < 0x80 ? *p : table[*p - 0x80]);
  return out;
}

std::string consoleText(const char* text, int codePage) {
#ifdef _WIN32
  (void)codePage;
  return text ? std::string(text) : std::string();
#else
  return ansiToUtf8(text, codePage);
#endif
}
