// The shell runner of the native tests: popen, read to the end, the exit status from pclose.
// The Windows build has no shell here and runs nothing.
#include "command_run.h"

#ifndef _WIN32
#include <sys/wait.h>

#include <cstdio>

CommandResult runShell(const std::string& commandLine) {
  CommandResult r{-1, ""};
  FILE* p = popen(commandLine.c_str(), "r");
  if (!p) return r;
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  const int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}
#else
CommandResult runShell(const std::string&) { return CommandResult{-1, ""}; }
#endif
