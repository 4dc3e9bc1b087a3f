// The command line that hands the paths still to be removed from the uninstaller to the
// cleanup program: the program's path in quotes, then one argument per path with "|" for blanks.
#pragma once
#include <string>
#include <vector>

// Name of the cleanup program as it is written into the temporary folder.
extern const char CleanupProgramName[];  // "_sweep.exe"

// `tempFolder` followed by "\" when it does not end with one, then the program name.
std::string cleanupProgramPath(const std::string& tempFolder);

// "\"program\"", then for every path one blank and the path with each blank turned into "|",
// so that the standard argument split keeps each path one argument.
std::string buildCleanupCommandLine(const std::string& program, const std::vector<std::string>& paths);

// Turns an argument of the cleanup program back into its path: every "|" becomes a blank.
inline void decodeCleanupArgument(char* argument) {
  for (; *argument; ++argument)
    if (*argument == '|') *argument = ' ';
}
