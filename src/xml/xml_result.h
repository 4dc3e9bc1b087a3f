// Result codes of the XML library. Every operation returns one of these; 0 is success.
// The 31x codes are the bounds that protect the parser against hostile documents.
#pragma once

enum XmlResult : int {
  XmlOk = 0,
  XmlReadOnly = 7,              // the node is read-only
  XmlNotFound = 8,              // e.g. a document without an element
  XmlMissingArgument = 100,     // a required argument is null
  XmlOutOfMemory = 102,
  XmlWrongState = 103,          // wrong object or state (end tag while no element is open)
  XmlContentViolation = 105,    // content or attribute against the document type's declarations
  XmlInputEnds = 200,           // the input cannot be read or ends
  XmlUnsupportedForm = 201,     // byte-order mark or first characters of an unsupported form
  XmlMalformed = 300,           // "<" or ">" in the wrong place, tag beginning with white space, empty tag
  XmlEndTagMismatch = 301,      // end tag not naming the open element, or elements still open at the end
  XmlUnmatchedBracket = 302,    // "]" without "["
  XmlUnmatchedParenthesis = 303,  // ")" without "("
  XmlUnexpectedEnd = 304,       // input ends inside markup, a quoted value or brackets
  XmlDeclarationMissing = 305,  // the input does not begin with "<?xml" although it must
  XmlNotAllowedInSubset = 307,  // markup not allowed where it stands (in or out of the internal subset)
  XmlCannotOpen = 308,          // the file to be parsed cannot be opened
  XmlTooDeep = 310,             // elements nested deeper than XmlMaxDepth
  XmlTooManyNodes = 311,        // more than XmlMaxNodes nodes in one document
  XmlTooManyAttributes = 312,   // more than XmlMaxAttributes attributes on one element
  XmlExpansionTooLarge = 313,   // parameter-entity replacement beyond XmlMaxExpansion characters
};

// Bounds against hostile input (see the 31x codes).
enum : unsigned {
  XmlMaxDepth = 256,             // open elements at one time
  XmlMaxNodes = 1u << 20,        // nodes of all kinds, attributes included
  XmlMaxAttributes = 1u << 16,   // attributes of one element
  XmlMaxExpansion = 1u << 20,    // characters produced by parameter-entity replacement, per parse
};

// A short English description of a result code, for tools and diagnostics ("" for unknown codes).
const char* xmlResultText(int result);
