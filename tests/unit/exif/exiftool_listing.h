// exiftool and exiv2 as the oracles of the EXIF changes: the listing of every tag that exiftool
// reads from a file, what two listings differ in, and what exiv2 warns of.
#pragma once
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command_run.h"
#include "reference_tools.h"

// True when both oracles run here (natively, with the tools installed).
inline bool editOraclesAvailable() { return toolAvailable("exiftool") && toolAvailable("exiv2"); }

// `exiftool -a -G1 -s -e` of a file (every tag, duplicates too, no composite tags) without the
// lines that describe the file rather than its content (the System group, the tool's version).
inline std::multiset<std::string> exiftoolListing(const std::string& path) {
  std::istringstream lines(runCommand("exiftool -a -G1 -s -e " + shellQuoted(path)).out);
  std::multiset<std::string> listing;
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("[System]", 0) != 0 && line.find("ExifToolVersion") == std::string::npos) listing.insert(line);
  return listing;
}

// The lines of `a` that `b` lacks.
inline std::vector<std::string> linesMissing(const std::multiset<std::string>& a, const std::multiset<std::string>& b) {
  std::vector<std::string> missing;
  std::multiset<std::string> rest = b;
  for (const std::string& line : a) {
    auto at = rest.find(line);
    if (at == rest.end()) missing.push_back(line);
    else rest.erase(at);
  }
  return missing;
}

// What exiv2 prints on stderr (its warnings and errors) while it reads every tag of the file.
inline std::string exiv2Complaints(const std::string& path) {
  return runShell("exiv2 -pa " + shellQuoted(path) + " 2>&1 >/dev/null").out;
}

// exiftool's warnings about a file ("" when none).
inline std::string exiftoolWarnings(const std::string& path) {
  return runCommand("exiftool -a -s -s -s -Warning -Error " + shellQuoted(path)).out;
}
