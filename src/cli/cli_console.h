// What the command line's UTF-8 output needs of the system: its own 8-bit texts (paths, the
// system's messages) as UTF-8, and standard output switched to binary for exact bytes.
#pragma once
#include <cstdio>
#include <string>

// `text` as the system hands texts to the program, in UTF-8: on Windows from the ANSI code page;
// on Linux as it is when it is valid UTF-8, else read as Windows-1252.
std::string cliSystemToUtf8(const std::string& text);
// Makes `stream` write or read bytes unchanged (no CR LF translation on Windows; nothing on Linux).
void cliBinaryStream(std::FILE* stream);
