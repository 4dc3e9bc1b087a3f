// Building the cleanup program's command line. Windows paths hold neither "|" nor a double
// quote, so the "|" encoding of blanks needs no further quoting.
#include "uninstall/cleanup_command.h"

const char CleanupProgramName[] = "_sweep.exe";

std::string cleanupProgramPath(const std::string& tempFolder) {
  std::string path = tempFolder;
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + CleanupProgramName;
}

std::string buildCleanupCommandLine(const std::string& program, const std::vector<std::string>& paths) {
  std::string line = "\"" + program + "\"";
  for (const std::string& path : paths) {
    line += ' ';
    for (char c : path) line += c == ' ' ? '|' : c;
  }
  return line;
}
