// Runs quillmark-cli through the shell for the end-to-end command tests (native build).
#include "cli_run.h"

#ifndef _WIN32
#include <sys/wait.h>

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "test_paths.h"

// Builds one shell line, reads the child's output through a pipe until it ends, then takes the
// exit status from pclose. Stderr either joins that pipe or passes through a temporary file named
// after this process id, which is removed once read.
CliRun runCli(const std::string& arguments, bool separateStderr) {
  const std::string errPath = buildDir() + "/cli-stderr-" + std::to_string(getpid()) + ".txt";
  std::string command = buildDir() + "/src/cli/quillmark-cli " + arguments +
                        (separateStderr ? " 2>'" + errPath + "'" : " 2>&1");
  CliRun r{-1, "", ""};
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
  int status = pclose(p);
  // A child ended by a signal has no exit code, so it gives -1, as a failed popen does.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (separateStderr) {
    std::vector<unsigned char> bytes = readFileBytes(errPath);
    r.err.assign(bytes.begin(), bytes.end());
    std::remove(errPath.c_str());
  }
  return r;
}
#endif
