// Reads and writes whole files as bytes (see file_bytes.h).
#include "file_bytes.h"

#include <fstream>
#include <iterator>

// Moves whole files between disk and memory in binary mode, so no newline translation changes the
// bytes. A file that cannot be opened and a file of no bytes both read as an empty vector.
std::vector<unsigned char> readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
