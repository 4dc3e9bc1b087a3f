// XMP packet to display rows (XMP specification part 1, RDF/XML serialization, as far as the
// metadata pane needs it): the packet is parsed as UTF-8 without document type checks, and names
// and values go to the 8-bit code page of the file with a blank for anything it cannot show, or
// back to UTF-8 for a file read with utf8Rows.
#include "xmp/xmp_reader.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "xml/xml_parser.h"
#include "xml/xml_utf8.h"

namespace {

// A malloc'd copy of text converted to the file's code page (UTF-8 for utf8Rows), or null.
char* convertText(const JpegFile* file, const XmlString& text) {
  std::string bytes;
  if (file->utf8Rows) xmlAppendUtf8(text, &bytes);
  else if (xmlToEightBit(text, xmpEightBitEncoding(file), ' ', &bytes) != XmlOk) return nullptr;
  char* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, bytes.c_str(), bytes.size() + 1);
  return copy;
}

char* copyText(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// Hands both texts to the XMP list; a row whose texts are missing, or that the list cannot take,
// is dropped and its texts freed.
void addXmpRow(JpegFile* file, char* name, char* value) {
  if (name && value && addPropertyRow(file, RowListXmp, 0, name, value)) return;
  std::free(name);
  std::free(value);
}


void appendItem(std::string* text, const char* item) {
  if (!text->empty()) *text += ", ";
  *text += item;
}

// Attributes: the first "xmlns:" declaration sets the prefix; after it, attributes whose names
// begin with the prefix and a colon are rows ("tiffany:A" is not in "tiff"). Namespace
// declarations never are.
void attributeRows(JpegFile* file, const CDOMElement* description) {
  std::string prefix;
  for (const CDOMAttr* attr : description->attributes) {
    char* name = convertText(file, attr->nodeName);
    if (!name) continue;
    size_t length = std::strlen(name);
    if (prefix.empty()) {
      if (length < 261 && std::strncmp(name, "xmlns:", 6) == 0) prefix.assign(name + 6);
      std::free(name);
      continue;
    }
    if (length <= prefix.size() || std::strncmp(name, prefix.c_str(), prefix.size()) != 0 ||
        name[prefix.size()] != ':') {
      std::free(name);
      continue;
    }
    addXmpRow(file, name, convertText(file, attr->nodeValue));
  }
}

// "Cn = v" for each child element of a structure, joined by ", ".
void structureRow(JpegFile* file, const XmlString& elementName, const CDOMElement* structure) {
  std::string text;
  for (const CDOMNode* c = structure->firstChild; c; c = c->nextSibling) {
    if (c->nodeType != ElementNode) continue;
    char* name = convertText(file, c->nodeName);
    char* value = elementText(file, static_cast<const CDOMElement*>(c));
    if (name && value) {
      if (!text.empty()) text += ", ";
      text += name;
      text += " = ";
      text += value;
    }
    std::free(name);
    std::free(value);
  }
  if (!text.empty()) addXmpRow(file, convertText(file, elementName), copyText(text));
}

// The items of an rdf:Bag, rdf:Seq or rdf:Alt joined by ", "; an item that is a resource
// contributes its rdf:value and, directly after it, its role in brackets.
void arrayRow(JpegFile* file, const XmlString& elementName, const CDOMElement* container) {
  CDOMNodeList* items = nullptr;
  if (getChildElementsByName(container, xmlText("rdf:li"), &items) != XmlOk) return;
  std::string text;
  for (CDOMNode* node : items->items) {
    const CDOMElement* item = static_cast<const CDOMElement*>(node);
    if (char* t = elementText(file, item)) {
      appendItem(&text, t);
      std::free(t);
    }
    const CDOMElement* resource = firstChildElement(file, item, "rdf:Description");
    if (!resource) continue;
    if (const CDOMElement* value = firstChildElement(file, resource, "rdf:value")) {
      if (char* v = elementText(file, value)) {
        appendItem(&text, v);
        std::free(v);
      }
    }
    if (const CDOMElement* role = firstChildElement(file, resource, "role")) {
      if (char* r = elementText(file, role)) {
        text += " (";
        text += r;
        text += ")";
        std::free(r);
      }
    }
  }
  destroyNodeList(items);
  if (!text.empty()) addXmpRow(file, convertText(file, elementName), copyText(text));
}

void elementRows(JpegFile* file, const CDOMElement* element) {
  if (char* t = elementText(file, element)) addXmpRow(file, convertText(file, element->nodeName), t);
  if (const CDOMElement* structure = firstChildElement(file, element, "rdf:Description"))
    structureRow(file, element->nodeName, structure);
  const CDOMElement* container = firstChildElement(file, element, "rdf:Bag");
  if (!container) container = firstChildElement(file, element, "rdf:Seq");
  if (!container) container = firstChildElement(file, element, "rdf:Alt");
  if (container) arrayRow(file, element->nodeName, container);
}

}  // namespace

int xmpEightBitEncoding(const JpegFile* file) {
  return file->codePage == CodePageCentralEurope ? XmlEncodingCp1250 : XmlEncodingCp1252;
}

char* elementText(const JpegFile* file, const CDOMElement* element) {
  if (!element) return nullptr;
  for (const CDOMNode* c = element->firstChild; c; c = c->nextSibling)
    if (c->nodeType == TextNode || c->nodeType == CDataSectionNode) return convertText(file, c->nodeValue);
  return nullptr;
}

const CDOMElement* firstChildElement(const JpegFile*, const CDOMElement* element, const char* name) {
  if (!element || !name) return nullptr;
  for (const CDOMNode* c = element->firstChild; c; c = c->nextSibling)
    if (c->nodeType == ElementNode && xmlEqualsAscii(c->nodeName, name)) return static_cast<const CDOMElement*>(c);
  return nullptr;
}

bool processDescription(JpegFile* file, const CDOMElement* description) {
  try {
    attributeRows(file, description);
    for (const CDOMNode* c = description->firstChild; c; c = c->nextSibling)
      if (c->nodeType == ElementNode) elementRows(file, static_cast<const CDOMElement*>(c));
  } catch (const std::bad_alloc&) {
    // the rows built so far stay; the rest of this description is dropped
  }
  return true;
}

bool parseXmpPacket(JpegFile* file, const unsigned char* packet, size_t length) {
  XmlParser* parser = nullptr;
  if (createXmlParser(&parser) != XmlOk) return true;
  XmlParseOptions options;
  options.declarationOptional = true;
  options.skipDeclarationChecks = true;
  options.dropWhitespaceText = true;
  options.defaultEncoding = XmlEncodingUtf8;
  CDOMDocument* document = nullptr;
  int result = parseXml(parser, nullptr, packet, length, options, &document);
  destroyXmlParser(parser);
  if (result != XmlOk) return true;  // malformed packets give no rows
  CDOMElement* root = nullptr;
  CDOMNodeList* rdf = nullptr;
  CDOMNodeList* descriptions = nullptr;
  if (getDocumentElement(document, &root) == XmlOk &&
      getChildElementsByName(root, xmlText("rdf:RDF"), &rdf) == XmlOk && !rdf->items.empty() &&
      getChildElementsByName(rdf->items[0], xmlText("rdf:Description"), &descriptions) == XmlOk) {
    for (CDOMNode* d : descriptions->items) processDescription(file, static_cast<CDOMElement*>(d));
  }
  destroyNodeList(descriptions);
  destroyNodeList(rdf);
  destroyDocument(document);
  return true;
}

const char XmpSignature[29] = "http://ns.adobe.com/xap/1.0/";

bool parseXmpSegment(JpegFile* file, JpegStream* stream, int32_t remaining) {
  streamGetByte(stream);  // the zero byte that ends the signature
  if (remaining < 2) return true;  // no packet after the signature
  unsigned char* buffer = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(remaining), 1));
  if (!buffer) {
    file->error = JpegErrorNoMemory;
    return false;
  }
  streamRead(stream, buffer, static_cast<size_t>(remaining) - 1);  // zero-terminated by calloc
  parseXmpPacket(file, buffer, static_cast<size_t>(remaining));
  std::free(buffer);
  return true;
}

const App1Parser XmpApp1Parser = {XmpSignature, 28, parseXmpSegment};
