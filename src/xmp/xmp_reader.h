// XMP properties: the RDF descriptions of an XMP packet in a JPEG APP1 segment become rows of
// the JpegFile's XMP row list (list 1), one per property, nested structures flattened to a line.
#pragma once
#include <cstddef>
#include <cstdint>

#include "jpeg/jpeg_file.h"

class CDOMElement;

// The 28-byte namespace identifier that begins an XMP APP1 payload (the zero byte follows it).
extern const char XmpSignature[29];

// Reads the packet that follows the XMP signature (the stream stands on the signature's zero
// byte; remaining = L - 2 - 28 counts that byte and the packet) and adds its rows. False only
// when the packet buffer cannot be allocated (JpegErrorNoMemory). Malformed XML, or a packet without
// rdf:RDF directly inside its root element, gives no rows and no error.
bool parseXmpSegment(JpegFile* file, JpegStream* stream, int32_t remaining);
// parseXmpSegment as the walk's parser of APP1 payloads that begin with XmpSignature.
extern const App1Parser XmpApp1Parser;

// The rows of one packet already in memory (length bytes, read up to the first zero byte).
// Always true; rows that cannot be allocated are dropped.
bool parseXmpPacket(JpegFile* file, const unsigned char* packet, size_t length);

// Adds the rows of one rdf:Description: the attributes of the first namespace it declares, then
// for each child element its text, its structure (an rdf:Description inside) and its array
// (rdf:Bag, rdf:Seq or rdf:Alt), each as one row under the element's name.
bool processDescription(JpegFile* file, const CDOMElement* description);

// The XML library's encoding of the file's 8-bit texts: Windows-1250 for CodePageCentralEurope,
// else Windows-1252.
int xmpEightBitEncoding(const JpegFile* file);

// The first text or CDATA child of element converted to the file's 8-bit code page, or to UTF-8
// with utf8Rows (malloc'd),
// or null when there is none or memory is short.
char* elementText(const JpegFile* file, const CDOMElement* element);

// The first child element whose name equals `name` (ASCII) exactly, or null.
const CDOMElement* firstChildElement(const JpegFile* file, const CDOMElement* element, const char* name);
