// The command table of quillmark-cli. Each command lives in its own cmd_*.cpp file and
// registers itself with a static CliRegistration; main() dispatches by name.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

struct CliCommand {
  const char* name;     // first argument that selects the command
  const char* summary;  // one line for the overview
  const char* usage;    // full --help text of the command
  int (*run)(const std::vector<std::string>& args);  // args after the command name; exit status
};

struct CliRegistration {
  explicit CliRegistration(const CliCommand& command);
};

const std::vector<CliCommand>& cliCommands();

// Prints "quillmark-cli: <message>" on stderr and returns exit status 1 (or `status`).
int cliFail(const std::string& message, int status = 1);
// True when args hold "--help" or "-h"; then the command's usage has been printed.
bool cliWantsHelp(const std::vector<std::string>& args, const CliCommand& command);
