// Outline strings of parsed documents for the XML tests.
#include "xml_outline.h"

// Turns a parsed document into one line of text that a test can compare with a literal.
// parseOutline calls parseDocument, joins the outline of each top-level node and destroys the
// document, so its callers own nothing. parseDocument hands the document itself to tests that look
// at nodes. Names and values pass through utf8(), which encodes each UTF-16 unit by itself, so
// 0x20AC becomes E2 82 AC.
std::string utf8(const XmlString& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) out.push_back(static_cast<char>(c));
    else if (c < 0x800) out.push_back(static_cast<char>(0xC0 | c >> 6)), out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    else
      out.push_back(static_cast<char>(0xE0 | c >> 12)), out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F))),
          out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

// Expects complete sequences of at most three bytes: the lead byte alone decides how many bytes
// are read and skipped.
XmlString utf16(const std::string& s) {
  XmlString out;
  for (size_t i = 0; i < s.size();) {
    unsigned char b = s[i];
    if (b < 0x80) out.push_back(b), i += 1;
    else if ((b & 0xE0) == 0xC0) out.push_back(static_cast<char16_t>((b & 0x1F) << 6 | (s[i + 1] & 0x3F))), i += 2;
    else
      out.push_back(static_cast<char16_t>((b & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F))), i += 3;
  }
  return out;
}

// Calls itself for each child, so stack use grows with the nesting of the tree.
std::string outline(const CDOMNode* node) {
  std::string s;
  switch (node->nodeType) {
    case ElementNode: {
      s = utf8(node->nodeName);
      const CDOMElement* e = static_cast<const CDOMElement*>(node);
      if (!e->attributes.empty()) {
        s += '[';
        for (size_t i = 0; i < e->attributes.size(); ++i)
          s += (i ? "," : "") + utf8(e->attributes[i]->nodeName) + "=" + utf8(e->attributes[i]->nodeValue);
        s += ']';
      }
      // An element without children gets no braces, so a childless element reads a and one with a
      // text child reads a{"x"}.
      if (node->firstChild) {
        s += '{';
        for (const CDOMNode* c = node->firstChild; c; c = c->nextSibling) s += (c == node->firstChild ? "" : " ") + outline(c);
        s += '}';
      }
      return s;
    }
    case TextNode: return "\"" + utf8(node->nodeValue) + "\"";
    case CDataSectionNode: return "C\"" + utf8(node->nodeValue) + "\"";
    case CommentNode: return "!\"" + utf8(node->nodeValue) + "\"";
    case ProcessingInstructionNode: return "?" + utf8(node->nodeName) + "\"" + utf8(node->nodeValue) + "\"";
    case DocumentTypeNode: return "DOCTYPE:" + utf8(node->nodeName);
    // A node type without a notation of its own shows its number, so it turns up as a mismatch in
    // the test.
    default: return "#" + std::to_string(node->nodeType);
  }
}

CDOMDocument* parseDocument(const std::string& bytes, const XmlParseOptions& options, int* result) {
  XmlParser* parser = nullptr;
  createXmlParser(&parser);
  CDOMDocument* document = nullptr;
  int r = parseXml(parser, nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), options,
                   &document);
  // The parser goes before the document is returned, so the document must not depend on it.
  destroyXmlParser(parser);
  if (result) *result = r;
  return document;
}

int parseOutline(const std::string& bytes, const XmlParseOptions& options, std::string* tree) {
  int result = 0;
  CDOMDocument* document = parseDocument(bytes, options, &result);
  // Cleared before the null check, so a failed parse leaves "" even if the caller's string held an
  // earlier tree.
  tree->clear();
  if (document) {
    for (const CDOMNode* c = document->firstChild; c; c = c->nextSibling)
      *tree += (c == document->firstChild ? "" : " ") + outline(c);
    destroyDocument(document);
  }
  return result;
}

XmlParseOptions xmpOptions() {
  XmlParseOptions o;
  o.declarationOptional = o.skipDeclarationChecks = o.dropWhitespaceText = true;
  o.defaultEncoding = XmlEncodingUtf8;
  return o;
}
