// quillmark-cli's overview and versions (native build): the top-level --help lists every command
// and the three exit statuses, and every command answers --version as the program does.
#include <gtest/gtest.h>

#include "cli_run.h"

#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
namespace {

// The command names of the overview's "commands:" block.
std::vector<std::string> overviewCommands(const std::string& help) {
  std::vector<std::string> names;
  std::istringstream lines(help.substr(help.find("commands:\n") + 10));
  for (std::string line; std::getline(lines, line) && line.rfind("  ", 0) == 0;)
    names.push_back(line.substr(2, line.find(' ', 2) - 2));
  return names;
}

TEST(CliHelp, TheOverviewListsTheExitStatusesAndEveryCommandTakesVersion) {
  CliRun help = runCli("--help", true);
  ASSERT_EQ(help.status, 0);
  for (const char* status : {"\n  0  success", "\n  1  a file failed or was refused", "\n  2  bad arguments"})
    EXPECT_NE(help.out.find(status), std::string::npos) << status;
  const std::string version = runCli("--version").out;
  ASSERT_EQ(version.rfind("quillmark-cli ", 0), 0u) << version;
  const std::vector<std::string> commands = overviewCommands(help.out);
  EXPECT_GE(commands.size(), 12u);
  for (const std::string& command : commands) {
    CliRun r = runCli(command + " --version");
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_EQ(r.out, version) << command;
  }
  EXPECT_EQ(runCli("info --version '/no such file'").out, version);  // nothing is read
}

}  // namespace
#endif
