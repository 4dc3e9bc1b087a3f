// Conversion of the product's 8-bit texts (Windows-1250 or Windows-1252) to UTF-8 for the
// command line on systems whose terminals speak UTF-8, through the XML library's code-page tables.
#include "cli/info_charset.h"

#include "xml/code_page_tables.h"
#include "xml/xml_utf8.h"

std::string ansiToUtf8(const char* text, int codePage) {
  std::string out;
  if (!text) return out;
  const char16_t* table = codePage == 1250 ? cp1250Upper : cp1252Upper;  // bytes below 0x80 are ASCII in both
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    xmlAppendUtf8Character(*p < 0x80 ? *p : table[*p - 0x80], &out);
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

std::string rowTextToUtf8(std::string text, int codePage) {
  return xmlIsUtf8(text.c_str()) ? text : ansiToUtf8(text.c_str(), codePage);
}
