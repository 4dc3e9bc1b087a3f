// Encoding names and the UTF-16 to 8-bit conversion. The per-encoding lookup tables of the five
// covered Unicode ranges are built once from the code pages' upper halves and the ASCII
// approximations, so the published tables are the only data and the two directions agree.
#include "xml/xml_encoding.h"

#include <cstring>

#include "xml/code_page_tables.h"
#include "xml/xml_result.h"

namespace {

struct EncodingNames {
  int id;
  const char* names[12];  // null-terminated list
};

const EncodingNames encodingNames[] = {
    {XmlEncodingCp1250, {"windows-1250", "Windows-1250", nullptr}},
    {XmlEncodingCp1252, {"windows-1252", "Windows-1252", nullptr}},
    {XmlEncodingLatin1,
     {"ISO-8859-1", "ISO_8859-1:1987", "iso-ir-100", "ISO_8859-1", "iso-8859-1", "iso8859-1", "latin1",
      "l1", "IBM819", "CP819", "csISOLatin1", nullptr}},
    {XmlEncodingLatin2,
     {"ISO-8859-2", "ISO_8859-2:1987", "iso-ir-101", "ISO_8859-2", "iso-8859-2", "iso8859-2", "latin2",
      "l2", "csISOLatin2", nullptr}},
    {XmlEncodingUtf8, {"UTF-8", "utf-8", "utf8", "UTF8", nullptr}},
    {XmlEncodingUtf16, {"UTF-16", "utf-16", "utf16", "UTF16", "Unicode", "UNICODE", "unicode", nullptr}},
};


// One encoding's view of the covered ranges: a byte per character, 0 where nothing fits.
struct RangeTables {
  unsigned char bytes[5][256];
};

// Ids 1-5: id 1 is the approximations alone; 2-5 take the code page's own byte where it has
// the character and the approximation where it lacks it.
struct ConversionTables {
  RangeTables perEncoding[6];
  ConversionTables() {
    for (int id = 1; id <= 5; ++id) {
      const char16_t* upper = xmlUpperHalf(id);
      for (int r = 0; r < ApproximationRangeCount; ++r) {
        const ApproximationRange& range = asciiApproximations[r];
        for (unsigned u = range.first; u <= range.last; ++u) {
          unsigned char b = static_cast<unsigned char>(range.letters[u - range.first]);
          if (upper) {
            for (int i = 0; i < 128; ++i)
              if (upper[i] == u) {
                b = static_cast<unsigned char>(0x80 + i);
                break;
              }
          }
          perEncoding[id].bytes[r][u - range.first] = b;
        }
      }
    }
  }
};

const ConversionTables& conversionTables() {
  static const ConversionTables tables;
  return tables;
}

}  // namespace

bool xmlEqualsAscii(const XmlString& text, const char* ascii) {
  size_t n = std::strlen(ascii);
  if (text.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (text[i] != static_cast<unsigned char>(ascii[i])) return false;
  return true;
}

int xmlEncodingByName(const XmlString& name) {
  for (const EncodingNames& e : encodingNames)
    for (const char* const* n = e.names; *n; ++n)
      if (xmlEqualsAscii(name, *n)) return e.id;
  return XmlOk;
}

const char16_t* xmlUpperHalf(int encoding) {
  switch (encoding) {
    case XmlEncodingCp1250: return cp1250Upper;
    case XmlEncodingCp1252: return cp1252Upper;
    case XmlEncodingLatin1: return iso8859_1Upper;
    case XmlEncodingLatin2: return iso8859_2Upper;
    default: return nullptr;
  }
}

int xmlToEightBit(const XmlString& text, int encoding, char replacement, std::string* out) {
  if (!out) return XmlMissingArgument;
  out->clear();
  if (encoding < XmlEncodingAscii || encoding > XmlEncodingLatin2) return XmlMissingArgument;
  const RangeTables& tables = conversionTables().perEncoding[encoding];
  size_t length = 0;
  while (length < text.size() && text[length] != 0) ++length;
  out->resize(length);
  for (size_t i = 0; i < length; ++i) {
    char16_t u = text[i];
    unsigned char b = '?';
    if (u < 128) {
      b = static_cast<unsigned char>(u);
    } else {
      for (int r = 0; r < ApproximationRangeCount; ++r) {
        const ApproximationRange& range = asciiApproximations[r];
        if (u >= range.first && u <= range.last) {
          b = tables.bytes[r][u - range.first];
          if (b == 0) b = '?';
          break;
        }
      }
      if (b < 128 && replacement) b = static_cast<unsigned char>(replacement);
    }
    (*out)[i] = static_cast<char>(b);
  }
  return XmlOk;
}
