// Runs a shell command line for the native tests and benchmarks and collects what it printed on
// stdout and its exit status; stderr goes where the command line sends it.
#pragma once
#include <string>

struct CommandResult {
  int status;       // exit status, -1 when it did not end normally or could not start
  std::string out;  // everything it printed on stdout
};

// Native build only (popen); in the Windows build it returns status -1 and nothing.
CommandResult runShell(const std::string& commandLine);
// The same with stderr mixed into `out` (mergeErrors) or thrown away.
inline CommandResult runCommand(const std::string& commandLine, bool mergeErrors = true) {
  return runShell(commandLine + (mergeErrors ? " 2>&1" : " 2>/dev/null"));
}
