// Runs the native quillmark-cli of this build folder with arguments and collects what it
// printed (stdout and stderr together) and its exit status. Native build only.
#pragma once
#include <string>

struct CliRun {
  int status;       // exit status, -1 when the program did not end normally
  std::string out;  // everything it printed (only stdout when stderr is kept apart)
  std::string err;  // what it printed on stderr when kept apart
};

// separateStderr: stderr goes to `err` instead of being mixed into `out`.
CliRun runCli(const std::string& arguments, bool separateStderr = false);
