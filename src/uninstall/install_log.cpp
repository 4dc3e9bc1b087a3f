// Reading "install.log": lines cut at CR or LF and to 1022 characters, directives told from
// items by a case-insensitive prefix, file items joined to the current folder.
#include "uninstall/install_log.h"

#include <cstring>

namespace {

// Only the line's letters are folded, to upper case, so `prefix` must be given in capitals or it
// can never match.
bool hasPrefixIgnoringCase(const std::string& line, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (line.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = line[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The mirror case: the text is folded to lower case, so `suffix` must be lower case.
bool endsWithIgnoringCase(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[text.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

}  // namespace

bool readInstallLogLine(std::FILE* log, std::string& line) {
  line.clear();
  int c = std::fgetc(log);
  // End of file counts only before the first character: a last line without an LF is still
  // returned, and an empty line gives true.
  if (c == EOF) return false;
  bool cut = false;  // a CR was seen or the line is full: keep nothing more of it
  for (; c != EOF && c != '\n'; c = std::fgetc(log)) {
    if (c == '\r') cut = true;
    // Keeps reading without storing, so the next call starts after the LF and not inside this
    // line.
    if (cut) continue;
    line.push_back(static_cast<char>(c));
    if (line.size() == InstallLogLineMax) cut = true;
  }
  return true;
}

// Leaves `log` at its end; rewind it before reading the entries.
unsigned countInstallLogLines(std::FILE* log) {
  unsigned count = 0;
  std::string line;
  while (readInstallLogLine(log, line)) ++count;
  return count;
}

void startInstallLog(InstallLogCursor& cursor, const std::string& ownFolder) {
  cursor.folder = ownFolder;
  cursor.key.clear();
  cursor.mode = InstallLogMode::File;
}

// Directives are tested first in every mode. After a REG_ line only another DIR= brings file items
// back.
InstallLogEntry readInstallLogEntry(InstallLogCursor& cursor, const std::string& line) {
  InstallLogEntry entry;
  if (hasPrefixIgnoringCase(line, "DIR=")) {
    cursor.folder = line.substr(4);
    // Items are appended directly: "C:\App" becomes "C:\App\", while an empty folder stays empty
    // and leaves the item's path relative.
    if (!cursor.folder.empty() && cursor.folder.back() != '\\') cursor.folder += '\\';
    cursor.mode = InstallLogMode::File;
  } else if (hasPrefixIgnoringCase(line, "REG_LM=")) {
    cursor.key = line.substr(7);
    cursor.mode = InstallLogMode::LocalMachine;
  } else if (hasPrefixIgnoringCase(line, "REG_CR=")) {
    cursor.key = line.substr(7);
    cursor.mode = InstallLogMode::ClassesRoot;
  } else if (cursor.mode == InstallLogMode::File) {
    entry.kind = InstallLogEntryKind::FileItem;
    entry.item = line;
    entry.path = cursor.folder + line;
  } else {
    entry.kind = InstallLogEntryKind::RegistryItem;
    entry.item = line;
  }
  return entry;
}

bool isComServerFile(const std::string& path) {
  // The size test keeps out a bare ".dll", which has no name before its extension.
  return path.size() > 4 && (endsWithIgnoringCase(path, ".dll") || endsWithIgnoringCase(path, ".ocx"));
}

int progressPosition(unsigned done, unsigned total) {
  if (total == 0) return -1;
  // Widened first, because the product exceeds 32 bits from done = 65538.
  const unsigned long long scaled = static_cast<unsigned long long>(done) * ProgressRangeMax;
  // Adding half of `total` rounds the division: 1 of 2 gives (65535 + 1) / 2 = 32768.
  return static_cast<int>((scaled + total / 2) / total);
}
