// Token clean-up shared by the parser: collapsing white space outside quotes, and expanding
// references (the five predefined entities, character references, declared parameter
// entities). Other general entities are dropped, so no entity can grow a document.
#include "xml/xml_parser_state.h"

void collapseWhitespace(XmlString* s, bool stripLeading) {
  char16_t quote = 0;
  bool inRun = false;
  size_t out = 0;
  for (size_t i = 0, n = s->size(); i < n; ++i) {
    char16_t c = (*s)[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (isXmlSpace(c)) {
      bool keep = !inRun && !(stripLeading && out == 0);
      inRun = true;
      if (!keep) continue;
    } else {
      inRun = false;
      if (c == '"' || c == '\'') quote = c;
    }
    (*s)[out++] = c;
  }
  s->resize(out);
}

namespace {

bool nameIs(const char16_t* s, size_t from, size_t to, const char* ascii) {
  size_t i = from;
  for (; *ascii; ++ascii, ++i)
    if (i >= to || s[i] != static_cast<unsigned char>(*ascii)) return false;
  return i == to;
}

// "#" digits or "#x" hex digits between from and to; 0 when malformed or zero.
unsigned long characterCode(const char16_t* s, size_t from, size_t to) {
  size_t i = from + 1;  // past "#"
  unsigned base = 10;
  if (i < to && s[i] == 'x') base = 16, ++i;
  if (i >= to) return 0;
  unsigned long value = 0;
  for (; i < to; ++i) {
    char16_t c = s[i];
    unsigned digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return 0;
    if (value <= 0x10FFFF) value = value * base + digit;  // stays far from overflow
  }
  return value;
}

}  // namespace

int expandReferences(XmlParser* p, const char16_t* in, size_t n, XmlString* out) {
  size_t plain = 0;
  while (plain < n && in[plain] != '&' && in[plain] != '%') ++plain;
  out->append(in, plain);  // most texts hold no reference at all
  if (plain == n) return XmlOk;
  const CDOMDocumentType* doctype = activeDoctype(p);
  for (size_t i = plain; i < n; ++i) {
    char16_t c = in[i];
    if ((c != '&' && c != '%') || i + 1 >= n || isXmlSpace(in[i + 1]) || in[i + 1] == '"' || in[i + 1] == '\'' ||
        in[i + 1] == ';') {
      out->push_back(c);
      continue;
    }
    size_t end = i + 1;
    while (end < n && in[end] != ';') ++end;
    bool closed = end < n;
    size_t from = i + 1;
    if (c == '&') {
      if (nameIs(in, from, end, "lt")) out->push_back('<');
      else if (nameIs(in, from, end, "gt")) out->push_back('>');
      else if (nameIs(in, from, end, "amp")) out->push_back('&');
      else if (nameIs(in, from, end, "apos")) out->push_back('\'');
      else if (nameIs(in, from, end, "quot")) out->push_back('"');
      else if (in[from] == '#') {
        unsigned long code = characterCode(in, from, end);
        if (code > 0xFFFF) out->push_back('_');
        else if (code >= 0xD800 && code <= 0xDFFF) out->push_back(0xFFFD);  // no character: never half a pair
        else if (code != 0) out->push_back(static_cast<char16_t>(code));
      }
      // any other general entity reference is dropped
    } else {
      const CDOMEntity* entity = doctype ? doctype->parameterEntity(XmlString(in + from, end - from)) : nullptr;
      if (entity) {
        p->expansion += entity->nodeValue.size();
        if (p->expansion > XmlMaxExpansion) return XmlExpansionTooLarge;
        out->append(entity->nodeValue);
      } else {
        out->append(in + i, (closed ? end + 1 : end) - i);
      }
    }
    i = closed ? end : n;
  }
  return XmlOk;
}
