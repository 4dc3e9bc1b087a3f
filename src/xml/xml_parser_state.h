// The parser record shared by the parser's files: input, token buffer, markup state and the
// node being filled. Only the parser's own sources include this header.
#pragma once
#include <vector>

#include "xml/xml_input.h"
#include "xml/xml_parser.h"

// What the markup token being collected is.
enum XmlMarkupKind : int {
  MarkupPending,  // "<!" seen, kind not yet known
  MarkupElement,  // start, end or empty-element tag
  MarkupComment,
  MarkupCData,
  MarkupInstruction,
  MarkupDoctype,
  MarkupAttlist,
  MarkupElementDecl,
  MarkupEntity,
  MarkupNotation,
};

enum XmlScanState : int {
  ScanText,          // between markup
  ScanMarkup,        // inside "<" ... ">"
  ScanAfterSubset,   // after the "]" of the internal subset, before ">"
};

struct XmlParser {
  CDOMImplementation* implementation = nullptr;  // owned
  // One parse.
  XmlParseOptions options;
  XmlInput input;
  XmlString token;  // markup collected after "<"
  XmlString text;   // text collected since the last markup
  int state = ScanText;
  int kind = MarkupPending;
  char16_t quote = 0;       // open quote of the token, 0 for none
  unsigned squareDepth = 0; // open "[" in the token
  unsigned roundDepth = 0;  // open "("
  CDOMDocument* document = nullptr;
  CDOMNode* current = nullptr;  // where new nodes are appended
  unsigned depth = 0;           // open elements
  size_t nodeCount = 0;
  size_t expansion = 0;         // characters produced by parameter entities so far
  bool subsetOpen = false;      // inside "[" ... "]" of a document type
  bool subsetIgnored = false;   // that subset belongs to a later document type, which does not count
  std::vector<bool> conditionals;  // open conditional sections: true for IGNORE
  bool sawMarkup = false;       // a token has been completed (the XML declaration must be first)
  bool sawRoot = false;         // the document element has begun (a second one is malformed)
};

bool isXmlSpace(char16_t c);
// Counts one more node against XmlMaxNodes.
int countNode(XmlParser* p);
// The document type whose entities and declarations apply, or null.
const CDOMDocumentType* activeDoctype(const XmlParser* p);
// True while declarations are to be skipped (an IGNORE section or a subset that does not count).
bool ignoringDeclarations(const XmlParser* p);

// Runs of white space outside quotes become their first character; with stripLeading, white
// space at the start goes.
void collapseWhitespace(XmlString* s, bool stripLeading);
// Appends `in` to `out` with character, predefined-entity and parameter-entity references
// replaced and other general entity references dropped. XmlExpansionTooLarge past the bound.
int expandReferences(XmlParser* p, const char16_t* in, size_t n, XmlString* out);
inline int expandReferences(XmlParser* p, const XmlString& in, XmlString* out) {
  return expandReferences(p, in.data(), in.size(), out);
}

// A completed declaration token (collapsed and expanded): ATTLIST, ELEMENT, ENTITY, NOTATION.
int processDeclaration(XmlParser* p, int kind, const XmlString& token);
// The head of a DOCTYPE token, up to ">" (openSubset false) or up to "[" (true).
int processDoctype(XmlParser* p, const XmlString& token, bool openSubset);
// Checks against the document type's declarations, when they are on.
int checkAttributes(XmlParser* p, const CDOMElement* element);
int checkContent(XmlParser* p, const CDOMElement* element);
