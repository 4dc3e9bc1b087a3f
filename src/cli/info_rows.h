// The metadata rows of one file exactly as the metadata pane lists them: image data, a separator,
// EXIF rows, a separator, XMP rows; or a single "Error" row. Texts are the product's 8-bit texts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct InfoRow {
  std::string name;
  std::string value;
};

struct InfoSwitches {
  bool imageData = true;  // "Show image data"
  bool exif = true;       // "Show image EXIF metadata"
  bool xmp = false;       // "Show XMP metadata"
};

// Reads path with a fresh JpegFile whose codePage is codePageClass and returns its rows, labels
// in the current language. Empty when every switch is off. *error (when given) is the read's code.
std::vector<InfoRow> fileInfoRows(const char* path, const InfoSwitches& switches, int32_t codePageClass,
                                  int32_t* error = nullptr);

// The two halves of fileInfoRows. loadInfoFile reads the file (null when every switch is off, the
// path is empty or the JpegFile cannot be made); it looks up no text, so it may run on any thread.
// infoRowsOf builds the rows from it, in the current language, and destroys the file.
struct JpegFile;
JpegFile* loadInfoFile(const char* path, const InfoSwitches& switches, int32_t codePageClass);
std::vector<InfoRow> infoRowsOf(JpegFile* file, const InfoSwitches& switches, int32_t* error = nullptr);
