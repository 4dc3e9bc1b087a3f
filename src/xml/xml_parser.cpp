// The parser's scan loop: text between markup, markup tokens recognised by their beginning and
// completed by ">" outside quotes and brackets (or by their own terminator), and the element
// tags, text, comments, CDATA sections and processing instructions they turn into nodes.
#include "xml/xml_parser.h"

#include <cstdio>
#include <new>
#include <unordered_map>
#include <utility>

#include "base/safe_write.h"
#include "xml/xml_parser_state.h"

// Turns a stream of UTF-16 units into a document tree with a small state machine. scanDocument
// pulls one unit at a time: text gathers in p->text, and a "<" flushes it as a node and starts a
// token, which markupChar collects, classifies and hands to the function that completes its kind.
// Those functions append to p->current, which moves down at a start tag and back up at the
// matching end tag. Progress is held in the XmlParser record, and the first result other than
// XmlOk stops the scan. parseXml resets that record before each run and drops the tree of a failed
// one.
bool isXmlSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Callers here count before they allocate, so a refusal leaves no node to free. Exactly
// XmlMaxNodes nodes pass; the next one is refused.
int countNode(XmlParser* p) {
  if (++p->nodeCount > XmlMaxNodes) return XmlTooManyNodes;
  return XmlOk;
}

const CDOMDocumentType* activeDoctype(const XmlParser* p) { return p->document ? p->document->doctype : nullptr; }

bool ignoringDeclarations(const XmlParser* p) {
  if (p->subsetIgnored) return true;
  // One ignored section at any level is enough: an INCLUDE nested in an IGNORE stays ignored.
  for (bool ignore : p->conditionals)
    if (ignore) return true;
  return false;
}

namespace {

bool startsWith(const XmlString& s, const char* ascii) {
  size_t i = 0;
  for (; ascii[i]; ++i)
    if (i >= s.size() || s[i] != static_cast<unsigned char>(ascii[i])) return false;
  return true;
}

// `from` is the length of the opener, so the terminator cannot share characters with it: "!-->"
// has 4 characters, fewer than 3 + 3, and does not end a comment, while "!---->" ends an empty
// one.
bool endsWith(const XmlString& s, size_t from, const char* ascii) {
  size_t n = 0;
  while (ascii[n]) ++n;
  if (s.size() < from + n) return false;
  for (size_t i = 0; i < n; ++i)
    if (s[s.size() - n + i] != static_cast<unsigned char>(ascii[i])) return false;
  return true;
}

bool allSpace(const XmlString& s) {
  // An empty string counts as all white space, which is why completeComment makes no node for an
  // empty comment.
  for (char16_t c : s)
    if (!isXmlSpace(c)) return false;
  return true;
}

// Declarations recognised by their keyword and a white-space character after it.
struct DeclarationKeyword {
  // Begins with "!" because the token is collected from just after "<".
  const char* keyword;
  int kind;
};
const DeclarationKeyword declarationKeywords[] = {
    {"!DOCTYPE", MarkupDoctype}, {"!ATTLIST", MarkupAttlist},   {"!ELEMENT", MarkupElementDecl},
    {"!ENTITY", MarkupEntity},   {"!NOTATION", MarkupNotation},
};
const char* const bracketOpeners[] = {"![CDATA[", "![INCLUDE[", "![IGNORE["};

bool isPrefixOf(const XmlString& s, const char* ascii) {
  // True also when s equals the whole of ascii. The test for the terminating zero comes first, so
  // a longer s never reads past it.
  for (size_t i = 0; i < s.size(); ++i)
    if (!ascii[i] || s[i] != static_cast<unsigned char>(ascii[i])) return false;
  return true;
}

// Decides the kind of a token that began with "!" once enough of it has been collected.
// Returns MarkupPending while it could still become several kinds; -1 for "<![" followed by
// anything but a known section.
int classifyBang(const XmlString& t) {
  if (startsWith(t, "!--")) return MarkupComment;
  if (isPrefixOf(t, "!--")) return MarkupPending;
  if (startsWith(t, "![")) {
    for (const char* opener : bracketOpeners) {
      // INCLUDE and IGNORE stay pending even when complete; markupChar looks for these two openers
      // itself and starts a conditional section instead of a token.
      if (startsWith(t, opener)) return opener[2] == 'C' ? MarkupCData : MarkupPending;
      if (isPrefixOf(t, opener)) return MarkupPending;
    }
    // markupChar turns this into XmlMalformed.
    return -1;
  }
  bool couldBe = false;
  for (const DeclarationKeyword& d : declarationKeywords) {
    size_t n = 0;
    while (d.keyword[n]) ++n;
    // The character after the keyword decides: "!ENTITY " is an entity declaration, while
    // "!ENTITY" alone is still pending and is settled by completeTracked if ">" comes next.
    if (t.size() > n && startsWith(t, d.keyword)) return isXmlSpace(t[n]) ? d.kind : MarkupElement;
    if (isPrefixOf(t, d.keyword)) couldBe = true;
  }
  return couldBe || t.size() == 1 ? MarkupPending : MarkupElement;
}

// From here the tree holds the node. The result is always XmlOk, so that callers can return the
// call directly.
int appendNode(XmlParser* p, CDOMNode* node) {
  node->ownerDocument = p->document;
  appendChild(p->current, node);
  return XmlOk;
}

bool insideSubset(const XmlParser* p) { return p->subsetOpen; }

int flushText(XmlParser* p) {
  if (p->text.empty()) return XmlOk;
  XmlString& raw = p->text;  // cleared below, keeping its buffer for the next text
  // The white-space test looks at the raw text, before references are replaced, so a text of
  // "&#32;" is kept even when dropWhitespaceText is on.
  if (p->current->nodeType != ElementNode || (p->options.dropWhitespaceText && allSpace(raw))) {
    raw.clear();  // outside the document element, or white space to drop
    return XmlOk;
  }
  XmlString value;
  int r = expandReferences(p, raw, &value);
  raw.clear();
  // Text can vanish in expansion: "&foo;" alone is a dropped general reference and makes no node.
  if (r != XmlOk || value.empty()) return r;
  if (int r2 = countNode(p)) return r2;
  return appendNode(p, new CDOMText(std::move(value)));
}

// The value of pseudo-attribute `name` in the data of an XML declaration, "" when absent.
XmlString pseudoAttribute(const XmlString& data, const char* name) {
  XmlString key = xmlText(name);
  // Tries each occurrence of the name until one is followed by "=" and a quote. In version="1.0"
  // encoding="UTF-8" the name is found at 14, "=" at 22, the quotes at 23 and 29, so 5 characters
  // from 24 are the value.
  for (size_t at = data.find(key); at != XmlString::npos; at = data.find(key, at + 1)) {
    size_t i = at + key.size();
    while (i < data.size() && isXmlSpace(data[i])) ++i;
    if (i >= data.size() || data[i] != '=') continue;
    ++i;
    while (i < data.size() && isXmlSpace(data[i])) ++i;
    if (i >= data.size() || (data[i] != '"' && data[i] != '\'')) continue;
    size_t end = data.find(data[i], i + 1);
    if (end == XmlString::npos) return XmlString();
    return data.substr(i + 1, end - i - 1);
  }
  return XmlString();
}

int completeInstruction(XmlParser* p) {
  const XmlString& t = p->token;  // "?" target data "?>"
  if (insideSubset(p)) return ignoringDeclarations(p) ? XmlOk : XmlNotAllowedInSubset;
  // Drops the leading "?" and the closing "?>". markupChar completes the token only at 3
  // characters or more, so the length cannot wrap below zero.
  XmlString body = t.substr(1, t.size() - 3);
  collapseWhitespace(&body, true);
  XmlString expanded;
  if (int r = expandReferences(p, body, &expanded)) return r;
  size_t space = 0;
  while (space < expanded.size() && !isXmlSpace(expanded[space])) ++space;
  if (space == 0) return XmlMalformed;
  XmlString target = expanded.substr(0, space);
  XmlString data = space < expanded.size() ? expanded.substr(space + 1) : XmlString();
  // sawMarkup is needed besides firstChild because some markup leaves no node, an empty comment
  // for instance. markupChar sets it only after this function returns, so the instruction does not
  // count itself.
  bool first = !p->sawMarkup && p->document->firstChild == nullptr;
  if (first && target == xmlText("xml")) {
    XmlString name = pseudoAttribute(data, "encoding");
    // Takes effect with the next character read; the declaration itself has already been decoded
    // and is not read again.
    if (!name.empty()) xmlSelectEncoding(&p->input, xmlEncodingByName(name));
  }
  if (int r = countNode(p)) return r;
  return appendNode(p, new CDOMProcessingInstruction(target, data));
}

int completeComment(XmlParser* p) {
  const XmlString& t = p->token;  // "!--" text "-->"
  if (insideSubset(p)) return XmlOk;  // a document type keeps no comments
  XmlString text;
  // 3 characters of opener and 3 of terminator go; the token has at least 6 when it gets here.
  if (int r = expandReferences(p, t.substr(3, t.size() - 6), &text)) return r;
  if (allSpace(text)) return XmlOk;
  if (int r = countNode(p)) return r;
  return appendNode(p, new CDOMComment(text));
}

int completeCData(XmlParser* p) {
  const XmlString& t = p->token;  // "![CDATA[" text "]]>"
  if (insideSubset(p)) return ignoringDeclarations(p) ? XmlOk : XmlNotAllowedInSubset;
  // Dropped without an error, as text outside the document element is.
  if (p->current->nodeType != ElementNode) return XmlOk;  // outside the document element
  // 8 characters of opener and 3 of terminator go: "![CDATA[ab]]>" has 13 characters, which leaves
  // 2 from position 8.
  XmlString content = t.substr(8, t.size() - 11), text;
  collapseWhitespace(&content, false);
  if (int r = expandReferences(p, content, &text)) return r;
  // Unlike a text, an empty section still makes a node.
  if (int r = countNode(p)) return r;
  return appendNode(p, new CDOMCDATASection(text));
}

// name, optional white space, "=", optional white space, a quoted value; repeated until the end.
int parseAttributes(XmlParser* p, CDOMElement* element, const XmlString& t, size_t i) {
  const size_t IndexFrom = 16;
  // Stays empty until the element holds IndexFrom attributes. The pointers refer to attributes
  // held by the element.
  std::unordered_map<XmlString, CDOMAttr*> index;
  while (true) {
    while (i < t.size() && isXmlSpace(t[i])) ++i;
    if (i >= t.size()) return XmlOk;
    size_t start = i;
    while (i < t.size() && !isXmlSpace(t[i]) && t[i] != '=') ++i;
    if (i == start) return XmlMalformed;
    XmlString name = t.substr(start, i - start);
    while (i < t.size() && isXmlSpace(t[i])) ++i;
    if (i >= t.size() || t[i] != '=') return XmlMalformed;
    ++i;
    while (i < t.size() && isXmlSpace(t[i])) ++i;
    if (i >= t.size() || (t[i] != '"' && t[i] != '\'')) return XmlMalformed;
    size_t end = t.find(t[i], i + 1);
    if (end == XmlString::npos) return XmlUnexpectedEnd;
    XmlString value;
    // Expanded only after the closing quote has been found, so a &quot; in the value cannot end
    // it.
    if (int r = expandReferences(p, t.data() + i + 1, end - i - 1, &value)) return r;
    i = end + 1;
    // A repeated name replaces the earlier value: a scan while the tag is short, an index
    // once it is long, so that a tag with thousands of attributes stays linear.
    std::vector<CDOMAttr*>& attrs = element->attributes;
    CDOMAttr* earlier = nullptr;
    if (attrs.size() < IndexFrom) {
      for (CDOMAttr* a : attrs)
        if (a->nodeName == name) earlier = a;
    } else {
      // Built once, when the 17th attribute value is met, from the 16 attributes already there;
      // later ones are added as they are created.
      if (index.empty())
        for (CDOMAttr* a : attrs) index.emplace(a->nodeName, a);
      auto found = index.find(name);
      if (found != index.end()) earlier = found->second;
    }
    if (earlier) {
      // The attribute keeps its place in the list, and a repeat counts neither as a node nor
      // against XmlMaxAttributes.
      earlier->nodeValue.swap(value);
      continue;
    }
    if (attrs.size() >= XmlMaxAttributes) return XmlTooManyAttributes;
    if (int r = countNode(p)) return r;
    CDOMAttr* attr = new CDOMAttr(std::move(name), std::move(value));
    attr->ownerDocument = p->document;
    attrs.push_back(attr);
    // Uses the attribute's own name, since the local one has been moved from.
    if (!index.empty()) index.emplace(attr->nodeName, attr);
  }
}

int completeElementTag(XmlParser* p) {
  // Comes before the subset test, so "<>" is malformed even inside an ignored section. It also
  // ensures that the trimming below cannot empty the token.
  if (p->token.empty() || isXmlSpace(p->token[0])) return XmlMalformed;
  if (insideSubset(p)) return ignoringDeclarations(p) ? XmlOk : XmlNotAllowedInSubset;
  XmlString& t = p->token;
  collapseWhitespace(&t, true);
  while (!t.empty() && isXmlSpace(t.back())) t.pop_back();
  if (t[0] == '/') {
    XmlString name = t.substr(1);
    if (name.empty() || isXmlSpace(name[0]) || name.find_first_of(u" \t\r\n") != XmlString::npos)
      return XmlMalformed;
    // An end tag while the document itself is current, so no element is open.
    if (p->current->nodeType != ElementNode) return XmlWrongState;
    if (name != p->current->nodeName) return XmlEndTagMismatch;
    // Checked at the end tag because only now are all the children in place.
    if (int r = checkContent(p, static_cast<CDOMElement*>(p->current))) return r;
    p->current = p->current->parent;
    --p->depth;
    return XmlOk;
  }
  // "br /" loses the slash and then the space before it, leaving "br". A lone "/" was taken as an
  // end tag above, so something remains.
  bool empty = t.back() == '/';
  if (empty) {
    t.pop_back();
    while (!t.empty() && isXmlSpace(t.back())) t.pop_back();
  }
  size_t nameEnd = 0;
  while (nameEnd < t.size() && !isXmlSpace(t[nameEnd])) ++nameEnd;
  if (nameEnd == 0) return XmlMalformed;
  if (p->current == p->document && p->sawRoot) return XmlMalformed;  // one document element only
  // With 256 elements open, any further child is refused, even an empty-element tag that would not
  // stay open.
  if (p->depth >= XmlMaxDepth) return XmlTooDeep;
  if (int r = countNode(p)) return r;
  CDOMElement* element = new CDOMElement(t.substr(0, nameEnd));
  if (p->current == p->document) p->sawRoot = true;
  // Attached before its attributes are parsed, so that an error in them leaves the element in the
  // tree, not without an owner.
  appendNode(p, element);
  if (int r = parseAttributes(p, element, t, nameEnd)) return r;
  if (int r = checkAttributes(p, element)) return r;
  // An empty element has no end tag to trigger this check, and current and depth stay as they
  // were.
  if (empty) return checkContent(p, element);
  // current and depth change together here and at the end tag; both must be kept in step.
  p->current = element;
  ++p->depth;
  return XmlOk;
}

// A ">" outside quotes and brackets ended a tag or a declaration.
int completeTracked(XmlParser* p) {
  int kind = p->kind;
  // The ">" came before the kind was settled. "<!ENTITY>" matches its keyword exactly and is a
  // declaration; "<!EN>" matches none and is handled as an element tag.
  if (kind == MarkupPending) {
    kind = MarkupElement;
    for (const DeclarationKeyword& d : declarationKeywords)
      if (p->token == xmlText(d.keyword)) kind = d.kind;
  }
  // Tags leave before the expansion below because parseAttributes expands each value by itself; a
  // declaration is expanded as a whole, so parameter entities can supply any part of it.
  if (kind == MarkupElement) return completeElementTag(p);
  XmlString expanded;
  collapseWhitespace(&p->token, true);
  if (int r = expandReferences(p, p->token, &expanded)) return r;
  if (kind == MarkupDoctype) return processDoctype(p, expanded, false);
  return processDeclaration(p, kind, expanded);
}

// "<![INCLUDE[" or "<![IGNORE[" seen: a conditional section of the internal subset begins.
int openConditional(XmlParser* p) {
  if (!insideSubset(p)) return XmlNotAllowedInSubset;
  // Index 3 tells the two apart: "![IGNORE[" has "G" there and "![INCLUDE[" has "N". A section
  // opened where declarations are already ignored is recorded as ignored too.
  p->conditionals.push_back(p->token[3] == 'G' || ignoringDeclarations(p));
  return XmlOk;
}

// One character of a markup token. Sets p->state back to ScanText when the token is done.
int markupChar(XmlParser* p, char16_t c) {
  XmlString& t = p->token;
  int kind = p->kind;
  // These kinds end only at their own terminator, so quotes, brackets and a lone ">" inside them
  // are plain content.
  if (kind == MarkupComment || kind == MarkupCData || kind == MarkupInstruction) {
    t.push_back(c);
    bool done = (kind == MarkupComment && endsWith(t, 3, "-->")) || (kind == MarkupCData && endsWith(t, 8, "]]>")) ||
                (kind == MarkupInstruction && endsWith(t, 1, "?>"));
    if (!done) return XmlOk;
    p->state = ScanText;
    int r = kind == MarkupComment ? completeComment(p) : kind == MarkupCData ? completeCData(p) : completeInstruction(p);
    // Set after the completion call, since completeInstruction must still see whether anything
    // came before it.
    p->sawMarkup = true;
    return r;
  }
  if (p->quote) {
    // Only the same quote character closes: an apostrophe inside double quotes is content.
    if (c == p->quote) p->quote = 0;
    t.push_back(c);
    return XmlOk;
  }
  switch (c) {
    case '"':
    case '\'':
      p->quote = c;
      break;
    case '[':
      if (kind == MarkupDoctype) {
        // The head of the document type is complete; what follows is scanned as text and markup of
        // its internal subset until the matching "]".
        p->state = ScanText;
        p->sawMarkup = true;
        XmlString expanded;
        collapseWhitespace(&t, true);
        if (int r = expandReferences(p, t, &expanded)) return r;
        return processDoctype(p, expanded, true);
      }
      // Also counts the brackets of "![CDATA[" while the kind is still pending; they are cleared
      // once it is known.
      ++p->squareDepth;
      break;
    case ']':
      if (p->squareDepth == 0) return XmlUnmatchedBracket;
      --p->squareDepth;
      break;
    case '(':
      ++p->roundDepth;
      break;
    case ')':
      if (p->roundDepth == 0) return XmlUnmatchedParenthesis;
      --p->roundDepth;
      break;
    case '<':
      return XmlMalformed;
    case '>':
      // Inside open brackets or parentheses a ">" is part of the token.
      if (p->squareDepth == 0 && p->roundDepth == 0) {
        p->state = ScanText;
        p->sawMarkup = true;
        return completeTracked(p);
      }
      break;
    default:
      break;
  }
  t.push_back(c);
  if (kind == MarkupPending) {
    if (t[0] == '?') kind = MarkupInstruction;
    else if (t[0] != '!') kind = isXmlSpace(t[0]) ? -1 : MarkupElement;
    else kind = classifyBang(t);
    if (kind < 0) return XmlMalformed;
    if (kind == MarkupComment || kind == MarkupCData || kind == MarkupInstruction) {
      p->quote = 0;
      // "![CDATA[" has raised squareDepth to 2 by now, and neither depth has a meaning in a token
      // that ends at its own terminator.
      p->squareDepth = p->roundDepth = 0;
    } else if (kind == MarkupPending && (startsWith(t, "![INCLUDE[") || startsWith(t, "![IGNORE["))) {
      p->state = ScanText;
      return openConditional(p);
    }
    p->kind = kind;
  }
  return XmlOk;
}

// One character between markup.
int textChar(XmlParser* p, char16_t c) {
  if (c == '<') {
    // Must come before the token starts, so that the text is appended ahead of the node the markup
    // makes.
    if (int r = flushText(p)) return r;
    p->state = ScanMarkup;
    p->token.clear();
    p->kind = MarkupPending;
    p->quote = 0;
    p->squareDepth = p->roundDepth = 0;
    return XmlOk;
  }
  if (insideSubset(p)) {
    if (c == '>') return XmlMalformed;  // a ">" of no declaration
    if (c != ']') return XmlOk;  // text of the internal subset is ignored
    if (!p->conditionals.empty()) {
      // "]]>" closes the innermost conditional section.
      XmlInput saved = p->input;
      char16_t c2 = 0, c3 = 0;
      if (xmlReadChar(&p->input, &c2) == XmlOk && c2 == ']' && xmlReadChar(&p->input, &c3) == XmlOk && c3 == '>') {
        p->conditionals.pop_back();
        return XmlOk;
      }
      // Puts the reading position back to just after the first "]", which is where
      // xmlParserPosition then reports the error.
      p->input = saved;
      return XmlMalformed;  // the subset cannot close inside a conditional section
    }
    p->subsetOpen = false;
    p->subsetIgnored = false;
    p->current = p->document;
    p->state = ScanAfterSubset;
    return XmlOk;
  }
  if (p->current->nodeType == ElementNode) p->text.push_back(c);
  return XmlOk;
}

int finishInput(XmlParser* p) {
  // Any state but ScanText means the input stopped inside a token or between "]" and ">" of a
  // document type.
  if (p->state != ScanText || p->subsetOpen) return XmlUnexpectedEnd;
  if (int r = flushText(p)) return r;
  // An element is still open.
  if (p->current != p->document) return XmlEndTagMismatch;
  return XmlOk;
}

// Characters that change the state of an element tag outside quotes.
inline bool isTagSpecial(char16_t c) {
  // Must list every character that markupChar's switch treats specially; one missing here would be
  // added to an element tag without reaching its case.
  return c == '"' || c == '\'' || c == '[' || c == ']' || c == '(' || c == ')' || c == '<' || c == '>';
}

int scanDocument(XmlParser* p) {
  while (true) {
    char16_t c = 0;
    if (xmlNextChar(&p->input, &c) != XmlOk) return finishInput(p);
    // Ordinary characters of element tags and of text take the short way.
    if (p->state == ScanMarkup && p->kind == MarkupElement) {
      // Inside quotes only the closing quote needs markupChar; outside them only the special
      // characters do.
      if (p->quote ? c != p->quote : !isTagSpecial(c)) {
        p->token.push_back(c);
        continue;
      }
    } else if (p->state == ScanText && c != '<' && !p->subsetOpen) {  // ">" is text as well
      if (p->current->nodeType == ElementNode) p->text.push_back(c);
      continue;
    }
    int r = XmlOk;
    switch (p->state) {
      case ScanText:
        r = textChar(p, c);
        break;
      case ScanMarkup:
        r = markupChar(p, c);
        break;
      default:  // ScanAfterSubset
        if (c == '>') p->state = ScanText;
        else if (!isXmlSpace(c)) r = XmlMalformed;
        break;
    }
    // The input stays where it stopped, so the position can still be asked for afterwards.
    if (r != XmlOk) return r;
  }
}

int readWholeFile(const char* fileName, std::vector<unsigned char>* bytes) {
  if (!checkReadableFile(fileName, nullptr)) return XmlCannotOpen;  // no pipe or device: it would block
  std::FILE* f = std::fopen(fileName, "rb");
  if (!f) return XmlCannotOpen;
  unsigned char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
  // Has to be read before fclose, after which the stream may no longer be used. fread returns 0
  // both at the end and on an error, and only this tells them apart.
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  return failed ? XmlInputEnds : XmlOk;
}

int runParse(XmlParser* p, const unsigned char* bytes, size_t size, const XmlParseOptions& options,
             CDOMDocument** document) {
  // Runs before the document is created, so an input of the wrong form fails with no tree to clean
  // up.
  if (int r = xmlOpenInput(&p->input, bytes, size, options.declarationOptional, options.defaultEncoding)) return r;
  p->document = new CDOMDocument(p->implementation);
  p->current = p->document;
  if (options.documentType) {
    // The caller's document type stays untouched: declarations read during the parse cannot change
    // it.
    CDOMDocumentType* copy = options.documentType->clone();
    copy->ownerDocument = p->document;
    appendChild(p->document, copy);
    p->document->doctype = copy;
  }
  int r = scanDocument(p);
  if (r == XmlOk) {
    *document = p->document;
    // Hands the tree to the caller; without this, parseXml would delete it on the way out.
    p->document = nullptr;
  }
  return r;
}

}  // namespace

int createXmlParser(XmlParser** parser) {
  if (!parser) return XmlMissingArgument;
  *parser = nullptr;
  XmlParser* p = new (std::nothrow) XmlParser;
  if (!p) return XmlOutOfMemory;
  p->implementation = new (std::nothrow) CDOMImplementation;
  if (!p->implementation) {
    // The implementation is null here, so only the record has to be freed.
    delete p;
    return XmlOutOfMemory;
  }
  *parser = p;
  return XmlOk;
}

void destroyXmlParser(XmlParser* parser) {
  if (!parser) return;
  delete parser->document;
  delete parser->implementation;
  delete parser;
}

void xmlParserPosition(const XmlParser* parser, unsigned* line, unsigned* column) {
  *line = parser ? parser->input.line : 0;
  *column = parser ? parser->input.column : 0;
}

int parseXml(XmlParser* parser, const char* fileName, const unsigned char* buffer, size_t length,
             const XmlParseOptions& options, CDOMDocument** document) {
  // Checked first so that *document can be cleared before any other test; every later failure then
  // leaves it null.
  if (!document) return XmlMissingArgument;
  *document = nullptr;
  if (!parser) return XmlMissingArgument;
  if (!parser->implementation) return XmlWrongState;
  if (!buffer && !fileName) return XmlMissingArgument;
  // Reset the record of any earlier parse, keeping the implementation object.
  CDOMImplementation* implementation = parser->implementation;
  delete parser->document;
  *parser = XmlParser();
  // The assignment above cleared the pointer too; without this line the object would be lost and
  // the next parse would return XmlWrongState.
  parser->implementation = implementation;
  parser->options = options;
  parser->token.reserve(4096);
  int result;
  try {
    // Has to live until runParse returns, because the input points into these bytes and does not
    // own them.
    std::vector<unsigned char> fileBytes;
    if (!buffer) {
      result = readWholeFile(fileName, &fileBytes);
      if (result == XmlOk) result = runParse(parser, fileBytes.data(), fileBytes.size(), options, document);
    } else {
      result = runParse(parser, buffer, length, options, document);
    }
  } catch (const std::bad_alloc&) {
    // Memory running out during the parse becomes a result code, and the partial tree is still
    // deleted below.
    result = XmlOutOfMemory;
  }
  delete parser->document;  // a failed parse leaves no document
  parser->document = nullptr;
  // It pointed into a tree that now belongs to the caller or has been deleted.
  parser->current = nullptr;
  return result;
}
