// Fuzz target for the XML parser: the first byte chooses the options (every combination of the
// three switches, the default encoding, and a given document type); the rest is the document.
// A parsed tree is walked and every text converted to each 8-bit encoding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "xml/xml_parser.h"

namespace {

const CDOMDocumentType* givenDocumentType() {
  static CDOMDocument* source = [] {
    static const char text[] =
        "<!DOCTYPE a [<!ENTITY % p 'pe'><!ELEMENT a (#PCDATA|b)*><!ELEMENT b EMPTY>"
        "<!ATTLIST a x (u|v) #IMPLIED y CDATA #REQUIRED>]><a y=''/>";
    XmlParser* parser = nullptr;
    createXmlParser(&parser);
    XmlParseOptions o;
    o.declarationOptional = true;
    CDOMDocument* d = nullptr;
    parseXml(parser, nullptr, reinterpret_cast<const unsigned char*>(text), sizeof text - 1, o, &d);
    destroyXmlParser(parser);
    return d;
  }();
  return source ? source->doctype : nullptr;
}

void walk(const CDOMNode* node) {
  std::string out;
  for (const CDOMNode* n = node; n;) {
    for (int encoding = 1; encoding <= 5; ++encoding) {
      xmlToEightBit(n->nodeName, encoding, ' ', &out);
      if (n->hasValue) xmlToEightBit(n->nodeValue, encoding, 0, &out);
    }
    if (n->nodeType == ElementNode)
      for (const CDOMAttr* a : static_cast<const CDOMElement*>(n)->attributes) xmlToEightBit(a->nodeValue, 2, ' ', &out);
    if (n->firstChild) {
      n = n->firstChild;
      continue;
    }
    while (n && !n->nextSibling) n = n->parent;
    if (n) n = n->nextSibling;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t choice = data[0];
  XmlParseOptions options;
  options.declarationOptional = choice & 1;
  options.skipDeclarationChecks = choice & 2;
  options.dropWhitespaceText = choice & 4;
  options.defaultEncoding = (choice >> 3) & 7;  // 0-7: none, ASCII, the code pages, UTF-8, UTF-16
  if (choice & 0x40) options.documentType = givenDocumentType();
  XmlParser* parser = nullptr;
  if (createXmlParser(&parser) != XmlOk) return 0;
  CDOMDocument* document = nullptr;
  if (parseXml(parser, nullptr, data + 1, size - 1, options, &document) == XmlOk) {
    walk(document);
    CDOMElement* root = nullptr;
    CDOMNodeList* list = nullptr;
    if (getDocumentElement(document, &root) == XmlOk && getChildElementsByName(root, xmlText("*"), &list) == XmlOk)
      destroyNodeList(list);
    destroyDocument(document);
  }
  destroyXmlParser(parser);
  return 0;
}
