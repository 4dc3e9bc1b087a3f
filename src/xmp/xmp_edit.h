// Changes to an XMP packet as text: properties of one namespace removed (the GPS properties of
// the EXIF schema) or a simple value replaced (tiff:Orientation), the padding keeping the length.
#pragma once
#include <string>

// The EXIF and TIFF schemas of XMP, as their namespace names.
extern const char XmpExifNamespace[];  // "http://ns.adobe.com/exif/1.0/"
extern const char XmpTiffNamespace[];  // "http://ns.adobe.com/tiff/1.0/"

// Removes every property of the EXIF schema whose name begins with "GPS", in attribute form
// (with the white space before it) or element form (with its content and the white space before
// it), whatever prefix the packet binds the schema to. True when something was removed.
bool removeXmpGps(std::string* packet);

// Sets the simple property `name` of namespace `ns` (attribute or element form) to `value`
// wherever it stands. True when a value was changed.
bool setXmpProperty(std::string* packet, const char* ns, const char* name, const char* value);
