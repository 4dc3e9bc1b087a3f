// Test helpers for the XML library: parse a literal and describe the tree in one compact line,
// so that a table row can state the input, the options and the whole expected tree.
//   element  name[attr=value,...]{children}    text  "value"    CDATA  C"value"
//   comment  !"value"    processing instruction  ?target"data"    document type  DOCTYPE:name
#pragma once
#include <string>

#include "xml/xml_parser.h"

// UTF-16 to UTF-8, for messages and expectations.
std::string utf8(const XmlString& s);
// UTF-8 literal to UTF-16.
XmlString utf16(const std::string& s);

std::string outline(const CDOMNode* node);

// Parses bytes with options; returns the result and, on success, the outline of the document's
// children in *tree (separated by blanks).
int parseOutline(const std::string& bytes, const XmlParseOptions& options, std::string* tree);

// Parses and hands out the document (the caller destroys it); null on failure.
CDOMDocument* parseDocument(const std::string& bytes, const XmlParseOptions& options, int* result = nullptr);

XmlParseOptions xmpOptions();  // the options of an XMP packet: all switches on, UTF-8
