// The document type: the DOCTYPE head, the declarations of its internal subset (ENTITY,
// ELEMENT, ATTLIST, NOTATION, XML 1.0 section 3 and 4.2), and the optional checks of element
// contents and attributes against them.
#include <memory>

#include "xml/xml_parser_state.h"

namespace {

// A cursor over a collapsed declaration token.
struct Scanner {
  // Held by reference, so the token must outlive the scanner.
  const XmlString& s;
  // Next character to read; it may equal the size, so each access checks the bound first.
  size_t i;
  bool atEnd() const { return i >= s.size(); }
  void skipSpace() {
    while (i < s.size() && isXmlSpace(s[i])) ++i;
  }
  // A word up to white space, a bracket, "|", "," or a quote.
  XmlString word() {
    // The result is empty at the end or directly before a delimiter, and the cursor then doesn't
    // pass it. Callers treat an empty name as malformed, which also keeps their loops from
    // standing still.
    skipSpace();
    size_t start = i;
    while (i < s.size() && !isXmlSpace(s[i]) && s[i] != '(' && s[i] != ')' && s[i] != '|' && s[i] != ',' &&
           s[i] != '"' && s[i] != '\'')
      ++i;
    return s.substr(start, i - start);
  }
  // A quoted literal; false when none stands here.
  bool literal(XmlString* value) {
    // The closing quote must be of the same kind as the opening one, so "it's" in double quotes is
    // read whole: the quote is found at index 5, the value has four characters and the cursor
    // moves to 6. On failure only white space has been skipped and value is unchanged.
    skipSpace();
    if (atEnd() || (s[i] != '"' && s[i] != '\'')) return false;
    size_t end = s.find(s[i], i + 1);
    if (end == XmlString::npos) return false;
    *value = s.substr(i + 1, end - i - 1);
    i = end + 1;
    return true;
  }
  // The bracketed group at the cursor, "(" through its ")" and any ?, * or + after it.
  bool group(XmlString* text) {
    skipSpace();
    if (atEnd() || s[i] != '(') return false;
    size_t start = i;
    // The first character is "(", so depth is at least 1 before a ")" can lower it. In
    // "(a,(b|c)*)+" it falls to 1 at index 7 and to 0 at index 9; the "+" is then taken too,
    // giving 11 characters. Without a matching ")" the loop reaches the end and the group is
    // refused.
    unsigned depth = 0;
    for (; i < s.size(); ++i) {
      if (s[i] == '(') ++depth;
      else if (s[i] == ')' && --depth == 0) break;
    }
    if (i >= s.size()) return false;
    ++i;
    if (i < s.size() && (s[i] == '?' || s[i] == '*' || s[i] == '+')) ++i;
    *text = s.substr(start, i - start);
    return true;
  }
};

bool is(const XmlString& s, const char* ascii) { return s == xmlText(ascii); }

// The names inside a group, without #PCDATA and the punctuation.
std::vector<XmlString> groupNames(const XmlString& group, bool* hasPcdata) {
  std::vector<XmlString> names;
  *hasPcdata = false;
  XmlString name;
  // Runs one step past the end with a space standing in, so a name that ends the text is still
  // stored. "(#PCDATA|em|b)*" sets hasPcdata and gives em and b. Choice and sequence separators
  // are treated alike, so the model's structure is lost.
  for (size_t i = 0; i <= group.size(); ++i) {
    char16_t c = i < group.size() ? group[i] : u' ';
    if (isXmlSpace(c) || c == '(' || c == ')' || c == '|' || c == ',' || c == '?' || c == '*' || c == '+') {
      if (!name.empty()) {
        if (is(name, "#PCDATA")) *hasPcdata = true;
        else names.push_back(name);
      }
      name.clear();
    } else {
      name.push_back(c);
    }
  }
  return names;
}

// PUBLIC "p" "s" or SYSTEM "s"; both optional when `optional` (a DOCTYPE without identifiers).
bool externalId(Scanner* sc, XmlString* publicId, XmlString* systemId, bool systemOptional) {
  // The cursor goes back only when neither keyword is found. After PUBLIC or SYSTEM with a missing
  // literal it stays where reading stopped, and a caller that wants to go on must restore it.
  size_t mark = sc->i;
  XmlString keyword = sc->word();
  if (is(keyword, "PUBLIC")) {
    if (!sc->literal(publicId)) return false;
    if (!sc->literal(systemId) && !systemOptional) return false;
    return true;
  }
  if (is(keyword, "SYSTEM")) return sc->literal(systemId);
  sc->i = mark;
  return false;
}

bool onlySpaceLeft(Scanner* sc) {
  sc->skipSpace();
  return sc->atEnd();
}

// The length test matters because substr throws when the start lies beyond the end of the string.
XmlString keywordRest(const XmlString& token, size_t keywordLength) {
  return token.size() > keywordLength ? token.substr(keywordLength) : XmlString();
}

// The syntax is checked in full before the null test, so a malformed declaration is reported even
// when there is no document type to store it in.
int entityDeclaration(XmlParser* p, CDOMDocumentType* doctype, const XmlString& body) {
  Scanner sc{body, 0};
  XmlString name = sc.word();
  bool parameter = is(name, "%");
  if (parameter) name = sc.word();
  if (name.empty()) return XmlMalformed;
  XmlString value;
  if (!sc.literal(&value) || !onlySpaceLeft(&sc)) return XmlMalformed;  // external entities too
  if (!doctype) return XmlOk;
  if (int r = countNode(p)) return r;
  std::unique_ptr<CDOMEntity> entity(new CDOMEntity(name, value, parameter));
  entity->ownerDocument = p->document;
  // Ownership passes on only if the entity was added. After a "1" a later a "2" is accepted, but
  // the second entity is freed and the value stays "1".
  if (doctype->addEntity(entity.get())) entity.release();  // else the first declaration binds
  return XmlOk;
}

// The content is either a bracketed model or one of the words EMPTY and ANY. "p (#PCDATA|em)*"
// becomes Mixed with em, and "list (item)+" becomes Children with item.
int elementDeclaration(CDOMDocumentType* doctype, const XmlString& body) {
  Scanner sc{body, 0};
  ElementDeclaration d;
  d.name = sc.word();
  if (d.name.empty()) return XmlMalformed;
  sc.skipSpace();
  XmlString group;
  if (!sc.atEnd() && body[sc.i] == '(') {
    bool pcdata = false;
    if (!sc.group(&group)) return XmlMalformed;
    d.names = groupNames(group, &pcdata);
    d.kind = pcdata ? ElementDeclaration::Mixed : ElementDeclaration::Children;
    // "(#PCDATA)" may have no names, since text alone is valid content, but "()" is refused.
    if (!pcdata && d.names.empty()) return XmlMalformed;
  } else {
    XmlString spec = sc.word();
    if (is(spec, "EMPTY")) d.kind = ElementDeclaration::Empty;
    else if (is(spec, "ANY")) d.kind = ElementDeclaration::Any;
    else return XmlMalformed;
  }
  if (!onlySpaceLeft(&sc)) return XmlMalformed;
  // A repeated declaration for the same element is accepted and dropped, so lookups keep giving
  // the first.
  if (doctype && !doctype->elementDeclaration(d.name)) doctype->elements.push_back(d);
  return XmlOk;
}

// One declaration can define several attributes. From "img align (left|right) "left" alt CDATA
// #REQUIRED" come align, with an empty type, two values and the default left, and alt, with type
// CDATA and no values.
int attlistDeclaration(CDOMDocumentType* doctype, const XmlString& body) {
  static const char* const types[] = {"CDATA", "ID",      "IDREF",    "IDREFS",  "ENTITY",
                                      "ENTITIES", "NMTOKEN", "NMTOKENS", "NOTATION"};
  Scanner sc{body, 0};
  XmlString element = sc.word();
  if (element.empty()) return XmlMalformed;
  // Gathered here first, so an error in a later attribute leaves the document type without the
  // earlier ones.
  std::vector<AttributeDeclaration> found;
  while (!onlySpaceLeft(&sc)) {
    AttributeDeclaration a;
    a.element = element;
    a.name = sc.word();
    if (a.name.empty()) return XmlMalformed;
    sc.skipSpace();
    XmlString group;
    if (!sc.atEnd() && body[sc.i] == '(') {
      if (!sc.group(&group)) return XmlMalformed;
    } else {
      a.type = sc.word();
      bool known = false;
      for (const char* t : types) known = known || is(a.type, t);
      if (!known) return XmlMalformed;
      // NOTATION is the only keyword followed by a group; for the others group stays empty and so
      // does the list of values.
      if (is(a.type, "NOTATION") && !sc.group(&group)) return XmlMalformed;
    }
    if (!group.empty()) {
      bool pcdata = false;
      a.values = groupNames(group, &pcdata);
      if (pcdata || a.values.empty()) return XmlMalformed;
    }
    sc.skipSpace();
    // The quote must be tested before word() is used, because word() stops at a quote and would
    // return nothing.
    if (!sc.atEnd() && (body[sc.i] == '"' || body[sc.i] == '\'')) {
      a.defaultKind = AttributeDeclaration::Value;
      if (!sc.literal(&a.defaultValue)) return XmlMalformed;
    } else {
      XmlString d = sc.word();
      if (is(d, "#REQUIRED")) a.defaultKind = AttributeDeclaration::Required;
      else if (is(d, "#IMPLIED")) a.defaultKind = AttributeDeclaration::Implied;
      else if (is(d, "#FIXED")) {
        a.defaultKind = AttributeDeclaration::Fixed;
        if (!sc.literal(&a.defaultValue)) return XmlMalformed;
      } else {
        return XmlMalformed;
      }
    }
    found.push_back(a);
  }
  if (doctype) doctype->attributeLists.insert(doctype->attributeLists.end(), found.begin(), found.end());
  return XmlOk;
}

// A notation may have a public identifier alone, so the system literal is passed as optional,
// unlike in a DOCTYPE.
int notationDeclaration(XmlParser* p, CDOMDocumentType* doctype, const XmlString& body) {
  Scanner sc{body, 0};
  XmlString name = sc.word();
  XmlString publicId, systemId;
  if (name.empty() || !externalId(&sc, &publicId, &systemId, true) || !onlySpaceLeft(&sc)) return XmlMalformed;
  if (!doctype) return XmlOk;
  if (int r = countNode(p)) return r;
  CDOMNotation* notation = new CDOMNotation(name, publicId, systemId);
  notation->ownerDocument = p->document;
  doctype->notations.push_back(notation);
  return XmlOk;
}

// Returns the first match in declaration order, or null when the attribute isn't declared for this
// element.
const AttributeDeclaration* findAttribute(const CDOMDocumentType* doctype, const XmlString& element,
                                          const XmlString& name) {
  for (const AttributeDeclaration& a : doctype->attributeLists)
    if (a.element == element && a.name == name) return &a;
  return nullptr;
}

bool inList(const std::vector<XmlString>& names, const XmlString& name) {
  for (const XmlString& n : names)
    if (n == name) return true;
  return false;
}

// Also makes sure there is a document type, which the two checks below use without testing for
// null.
bool checksOn(const XmlParser* p) { return !p->options.skipDeclarationChecks && activeDoctype(p); }

}  // namespace

int processDoctype(XmlParser* p, const XmlString& token, bool openSubset) {
  if (p->subsetOpen) return XmlNotAllowedInSubset;
  if (p->current != p->document) return XmlMalformed;  // only at the top of the document
  Scanner sc{token, 8};                                 // past "!DOCTYPE"
  XmlString name = sc.word();
  if (name.empty()) return XmlMalformed;
  XmlString publicId, systemId;
  size_t mark = sc.i;
  // False can mean that no identifier is there or that one is broken. Reading a word from the mark
  // again tells them apart: "html" alone leaves nothing, while "html PUBLIC "x"" gives PUBLIC and
  // is refused.
  if (!externalId(&sc, &publicId, &systemId, false)) {
    sc.i = mark;
    XmlString other = sc.word();
    if (!other.empty()) return XmlMalformed;  // a missing identifier or another keyword
  }
  if (!onlySpaceLeft(&sc)) return XmlMalformed;
  bool counts = p->document->doctype == nullptr;  // only the first document type counts
  // The node is made only after the whole head has been checked, so a malformed DOCTYPE leaves the
  // tree unchanged.
  if (counts) {
    if (int r = countNode(p)) return r;
    CDOMDocumentType* doctype = new CDOMDocumentType(name);
    doctype->publicId = publicId;
    doctype->systemId = systemId;
    doctype->ownerDocument = p->document;
    appendChild(p->document, doctype);
    p->document->doctype = doctype;
    if (openSubset) p->current = doctype;
  }
  // A further DOCTYPE still opens its subset, so that the declarations in it are accepted, but
  // marks it ignored and leaves the current node as it was.
  if (openSubset) {
    p->subsetOpen = true;
    p->subsetIgnored = !counts;
  }
  return XmlOk;
}

int processDeclaration(XmlParser* p, int kind, const XmlString& token) {
  if (!p->subsetOpen) return XmlNotAllowedInSubset;  // declarations belong in the internal subset
  // Comes before the switch, so ignored declarations aren't checked for syntax either.
  if (ignoringDeclarations(p)) return XmlOk;
  CDOMDocumentType* doctype = p->document->doctype;
  switch (kind) {
    // The numbers are the lengths of the keywords with their "!": 7 for "!ENTITY", 8 for
    // "!ELEMENT" and "!ATTLIST", 9 for "!NOTATION".
    case MarkupEntity: return entityDeclaration(p, doctype, keywordRest(token, 7));
    case MarkupElementDecl: return elementDeclaration(doctype, keywordRest(token, 8));
    case MarkupAttlist: return attlistDeclaration(doctype, keywordRest(token, 8));
    case MarkupNotation: return notationDeclaration(p, doctype, keywordRest(token, 9));
    default: return XmlMalformed;
  }
}

// Required and fixed attributes and enumerated values of the element's ATTLIST.
int checkAttributes(XmlParser* p, const CDOMElement* element) {
  if (!checksOn(p)) return XmlOk;
  const CDOMDocumentType* doctype = activeDoctype(p);
  for (const CDOMAttr* attr : element->attributes) {
    const AttributeDeclaration* a = findAttribute(doctype, element->nodeName, attr->nodeName);
    // An attribute without a declaration is let through, not reported.
    if (!a) continue;
    if (a->defaultKind == AttributeDeclaration::Fixed && attr->nodeValue != a->defaultValue) return XmlContentViolation;
    if (!a->values.empty() && !inList(a->values, attr->nodeValue)) return XmlContentViolation;
  }
  // A missing attribute can't be found by walking those present, so this second pass starts from
  // the declarations.
  for (const AttributeDeclaration& a : doctype->attributeLists) {
    if (a.element != element->nodeName || a.defaultKind != AttributeDeclaration::Required) continue;
    bool present = false;
    for (const CDOMAttr* attr : element->attributes) present = present || attr->nodeName == a.name;
    if (!present) return XmlContentViolation;
  }
  return XmlOk;
}

// The element's children against its ELEMENT declaration: EMPTY allows nothing, mixed content
// the listed elements among text, element content the listed elements among white space.
// The order and number of children in a model are not checked. The document element must
// carry the document type's name.
int checkContent(XmlParser* p, const CDOMElement* element) {
  if (!checksOn(p)) return XmlOk;
  const CDOMDocumentType* doctype = activeDoctype(p);
  if (element->parent == p->document && element->nodeName != doctype->nodeName) return XmlContentViolation;
  const ElementDeclaration* d = doctype->elementDeclaration(element->nodeName);
  // An element that was never declared is accepted with whatever content it has.
  if (!d || d->kind == ElementDeclaration::Any) return XmlOk;
  for (const CDOMNode* c = element->firstChild; c; c = c->nextSibling) {
    // Reached only if there is a child, so even a comment breaks EMPTY.
    if (d->kind == ElementDeclaration::Empty) return XmlContentViolation;
    if (c->nodeType == ElementNode) {
      if (!inList(d->names, c->nodeName)) return XmlContentViolation;
    } else if (d->kind == ElementDeclaration::Children && (c->nodeType == TextNode || c->nodeType == CDataSectionNode)) {
      // Line breaks and indentation between child elements pass, but one other character, also
      // inside a CDATA section, is a violation. Comments and processing instructions are not
      // looked at here.
      for (char16_t ch : c->nodeValue)
        if (!isXmlSpace(ch)) return XmlContentViolation;
    }
  }
  return XmlOk;
}
