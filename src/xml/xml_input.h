// The character source of the parser: recognises the input form from its first bytes and
// hands out one UTF-16 unit per step, never reading past the end of the buffer.
#pragma once
#include <cstddef>

#include "xml/xml_encoding.h"

enum XmlInputForm : int {
  XmlFormEightBit,  // through a code-page table, or UTF-8
  XmlFormUtf8,
  XmlFormUtf16Le,
  XmlFormUtf16Be,
  XmlFormUcs4Le,
  XmlFormUcs4Be,
};

struct XmlInput {
  // Set by xmlOpenInput.
  const unsigned char* bytes = nullptr;  // the whole input, not owned
  size_t size = 0;                       // bytes in the input
  int form = XmlFormUtf8;                // XmlInputForm
  const char16_t* upperHalf = nullptr;   // 8-bit form: table of the encoding in use, null for UTF-8
  // Reading state.
  size_t position = 0;   // byte offset of the next character
  unsigned line = 1;     // counted from 1; LF, CR and CR LF each start a new line
  unsigned column = 0;
  size_t afterCr = 0;    // position just after the last carriage return (an LF there is part of it)
};

// Recognises the form (byte-order marks, then, unless declarationOptional, the first
// characters), skips a mark and positions the input at its first character. defaultEncoding
// 6 reads the input as UTF-8 whatever the form; 2-5 select the table of an 8-bit input that
// declares nothing (without one it reads as UTF-8); 7 reads an input without a mark whose form
// is not guessed as UTF-16 little-endian. Returns XmlOk, XmlUnsupportedForm or XmlDeclarationMissing.
int xmlOpenInput(XmlInput* input, const unsigned char* bytes, size_t size, bool declarationOptional,
                 int defaultEncoding);

// The next character as a UTF-16 unit (values above 0xFFFF read as "_"). XmlInputEnds at the
// end of the input, at a zero character, and at a multi-byte sequence cut off by the end.
// Ill-formed UTF-8 (a byte that cannot lead, a missing continuation byte, an overlong form, an
// encoded surrogate, a value above U+10FFFF) reads as U+FFFD, one for each maximal ill-formed
// part, and never takes the bytes that follow it; so does a surrogate value in UCS-4.
int xmlReadChar(XmlInput* input, char16_t* c);

// xmlReadChar with the common case inline: a plain ASCII byte of a UTF-8 or 8-bit input.
inline int xmlNextChar(XmlInput* input, char16_t* c) {
  if ((input->form == XmlFormUtf8 || input->form == XmlFormEightBit) && input->position < input->size) {
    unsigned char b = input->bytes[input->position];
    if (b != 0 && b < 0x80 && b != '\r' && b != '\n') {
      ++input->position;
      ++input->column;
      *c = b;
      return 0;
    }
  }
  return xmlReadChar(input, c);
}

// Switches an 8-bit input to the encoding an XML declaration names (2-6); others are ignored.
void xmlSelectEncoding(XmlInput* input, int encoding);
