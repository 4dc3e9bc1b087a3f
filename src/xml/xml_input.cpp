// Input forms and character reading: byte-order marks and the first four bytes choose UCS-4,
// UTF-16 or an 8-bit form (XML 1.0 appendix F); UTF-8 is decoded by the well-formed byte
// sequences of RFC 3629, ill-formed ones read as U+FFFD, and a sequence cut off by the end ends
// the input.
#include "xml/xml_input.h"

#include "xml/xml_result.h"
#include "xml/xml_utf8.h"

namespace {
bool startsWith(const unsigned char* b, size_t size, const unsigned char* prefix, size_t n) {
  if (size < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (b[i] != prefix[i]) return false;
  return true;
}
}  // namespace

int xmlOpenInput(XmlInput* input, const unsigned char* bytes, size_t size, bool declarationOptional,
                 int defaultEncoding) {
  static const unsigned char ucs4BeMark[] = {0x00, 0x00, 0xFE, 0xFF}, ucs4LeMark[] = {0xFF, 0xFE, 0x00, 0x00},
                             odd2143[] = {0x00, 0x00, 0xFF, 0xFE}, odd3412[] = {0xFE, 0xFF, 0x00, 0x00},
                             utf16BeMark[] = {0xFE, 0xFF}, utf16LeMark[] = {0xFF, 0xFE},
                             utf8Mark[] = {0xEF, 0xBB, 0xBF}, ucs4Be[] = {0x00, 0x00, 0x00, 0x3C},
                             ucs4Le[] = {0x3C, 0x00, 0x00, 0x00}, utf16Be[] = {0x00, 0x3C, 0x00, 0x3F},
                             utf16Le[] = {0x3C, 0x00, 0x3F, 0x00}, eightBit[] = {'<', '?', 'x', 'm'};
  *input = XmlInput();
  input->bytes = bytes;
  input->size = size;
  size_t mark = 0;
  int form = -1;
  if (startsWith(bytes, size, ucs4BeMark, 4)) form = XmlFormUcs4Be, mark = 4;
  else if (startsWith(bytes, size, ucs4LeMark, 4)) form = XmlFormUcs4Le, mark = 4;
  else if (startsWith(bytes, size, odd2143, 4) || startsWith(bytes, size, odd3412, 4)) return XmlUnsupportedForm;
  else if (startsWith(bytes, size, utf16BeMark, 2)) form = XmlFormUtf16Be, mark = 2;
  else if (startsWith(bytes, size, utf16LeMark, 2)) form = XmlFormUtf16Le, mark = 2;
  else if (startsWith(bytes, size, utf8Mark, 3)) form = XmlFormUtf8, mark = 3;
  else if (!declarationOptional) {
    if (startsWith(bytes, size, ucs4Be, 4)) form = XmlFormUcs4Be;
    else if (startsWith(bytes, size, ucs4Le, 4)) form = XmlFormUcs4Le;
    else if (startsWith(bytes, size, utf16Be, 4)) form = XmlFormUtf16Be;
    else if (startsWith(bytes, size, utf16Le, 4)) form = XmlFormUtf16Le;
    else if (startsWith(bytes, size, eightBit, 4)) form = XmlFormEightBit;
    else return XmlUnsupportedForm;
  } else {
    // Not guessed: an 8-bit input, or UTF-16 (little-endian, as Windows writes it) by default.
    form = defaultEncoding == XmlEncodingUtf16 ? XmlFormUtf16Le : XmlFormEightBit;
  }
  if (defaultEncoding == XmlEncodingUtf8) form = XmlFormUtf8;
  if (form == XmlFormEightBit) input->upperHalf = xmlUpperHalf(defaultEncoding);  // null: UTF-8
  input->form = form;
  input->position = mark;
  if (!declarationOptional) {
    static const char16_t declaration[] = u"<?xml";
    XmlInput probe = *input;
    for (int i = 0; i < 5; ++i) {
      char16_t c = 0;
      if (xmlReadChar(&probe, &c) != XmlOk || c != declaration[i]) return XmlDeclarationMissing;
    }
  }
  return XmlOk;
}

void xmlSelectEncoding(XmlInput* input, int encoding) {
  if (input->form != XmlFormEightBit) return;
  if (encoding == XmlEncodingUtf8) input->upperHalf = nullptr;
  else if (const char16_t* table = xmlUpperHalf(encoding)) input->upperHalf = table;
}

int xmlReadChar(XmlInput* input, char16_t* c) {
  const unsigned char* b = input->bytes + input->position;
  size_t left = input->size - input->position;
  unsigned long value = 0;
  size_t used = 0;
  switch (input->form) {
    case XmlFormUtf16Le:
    case XmlFormUtf16Be:
      if (left < 2) return XmlInputEnds;
      value = input->form == XmlFormUtf16Le ? (b[0] | b[1] << 8) : (b[0] << 8 | b[1]);
      used = 2;
      break;
    case XmlFormUcs4Le:
    case XmlFormUcs4Be:
      if (left < 4) return XmlInputEnds;
      if (input->form == XmlFormUcs4Le)
        value = b[0] | b[1] << 8 | b[2] << 16 | static_cast<unsigned long>(b[3]) << 24;
      else
        value = static_cast<unsigned long>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
      used = 4;
      break;
    default: {
      if (left < 1) return XmlInputEnds;
      unsigned lead = b[0];
      if (lead < 0x80) {
        value = lead, used = 1;
      } else if (input->form == XmlFormEightBit && input->upperHalf) {
        value = input->upperHalf[lead - 0x80], used = 1;
      } else {
        value = xmlDecodeUtf8(b, left, &used);
        if (used == 0) return XmlInputEnds;
      }
      break;
    }
  }
  if (value == 0) return XmlInputEnds;
  if (value >= 0xD800 && value <= 0xDFFF && (input->form == XmlFormUcs4Le || input->form == XmlFormUcs4Be))
    value = 0xFFFD;  // a surrogate is no character; as two units it would pair with its neighbour
  if (value > 0xFFFF) value = '_';
  size_t at = input->position;
  input->position += used;
  if (value == '\r') {
    ++input->line, input->column = 0;
    input->afterCr = input->position;
  } else if (value == '\n') {
    if (input->afterCr != at || at == 0) ++input->line;  // the LF of a CR LF counts no second line
    input->column = 0;
  } else {
    ++input->column;
  }
  *c = static_cast<char16_t>(value);
  return XmlOk;
}
