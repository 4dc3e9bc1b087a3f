// 8-bit texts of the product (Windows-1250 / Windows-1252) as the console of the build wants them:
// UTF-8 on Linux, the bytes unchanged on Windows.
#pragma once
#include <string>

// UTF-8 of a zero-terminated 8-bit text in code page 1250 or 1252 (any other value: 1252).
std::string ansiToUtf8(const char* text, int codePage);
// For printing: ansiToUtf8 natively, the text as it is on Windows.
std::string consoleText(const char* text, int codePage);
// A text of a metadata row in UTF-8: as it is when it is valid UTF-8 (text a file or the XMP
// reader gave as UTF-8), else read in `codePage` (1250 or 1252).
std::string rowTextToUtf8(std::string text, int codePage);
