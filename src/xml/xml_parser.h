// The XML parser: turns a document in memory or in a file into a CDOMDocument tree.
// A failed parse leaves no document; every failure is a result code, nothing is thrown.
#pragma once
#include <cstddef>

#include "xml/dom.h"

struct XmlParseOptions {
  bool declarationOptional = false;    // the input need not begin with "<?xml"; its form is not guessed
  bool skipDeclarationChecks = false;  // contents and attributes are not checked against the document type
  bool dropWhitespaceText = false;     // white-space-only text between markup makes no node
  int defaultEncoding = 0;             // XmlEncoding; 6 reads every input as UTF-8
  const CDOMDocumentType* documentType = nullptr;  // the new document receives a deep copy (null: none)
};

struct XmlParser;

// A new parser with its implementation object.
int createXmlParser(XmlParser** parser);
void destroyXmlParser(XmlParser* parser);

// Parses `buffer` (`length` bytes), or, when buffer is null, the file `fileName`.
// On success *document receives the new tree, which the caller destroys with destroyDocument.
int parseXml(XmlParser* parser, const char* fileName, const unsigned char* buffer, size_t length,
             const XmlParseOptions& options, CDOMDocument** document);

// Where the last parse stopped (line from 1, column within it), for diagnostics.
void xmlParserPosition(const XmlParser* parser, unsigned* line, unsigned* column);
