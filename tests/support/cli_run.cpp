// Runs quillmark-cli through the shell for the end-to-end command tests (native build).
#include "cli_run.h"

#ifndef _WIN32
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "command_run.h"
#include "test_paths.h"

// `arguments` reaches the shell unescaped, so the caller quotes whatever the shell would split or
// expand.
CliRun runCli(const std::string& arguments, bool separateStderr) {
  // The process id keeps test processes running at once out of each other's file.
  const std::string errPath = buildDir() + "/cli-stderr-" + std::to_string(getpid()) + ".txt";
  std::string command = buildDir() + "/src/cli/quillmark-cli " + arguments +
                        (separateStderr ? " 2>'" + errPath + "'" : " 2>&1");
  const CommandResult run = runShell(command);
  CliRun r{run.status, run.out, ""};
  if (separateStderr) {
    // Complete by now, since runShell returns only after pclose has waited for the shell.
    std::vector<unsigned char> bytes = readFileBytes(errPath);
    r.err.assign(bytes.begin(), bytes.end());
    std::remove(errPath.c_str());
  }
  return r;
}
#endif
