// Whole files as bytes, for the tests and for the programs that make their fixtures at build
// time (standard C++ only, no test framework).
#pragma once
#include <string>
#include <vector>

// Whole file as bytes; empty on failure.
std::vector<unsigned char> readFileBytes(const std::string& path);
bool writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);
