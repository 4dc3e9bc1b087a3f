// quillmark-cli entry: the overview, --help and --version, the global --threads option, and
// dispatch to the registered commands. Errors go to stderr with a non-zero exit status.
#include <cstring>

#include "cli.h"
#include "cli/cli_messages.h"
#include "cli/cli_progress.h"
#include "base/safe_write.h"
#include "base/worker_pool.h"
#include "uikit/texts.h"

namespace {
// The table is a local static, so it is built at the first call. A CliRegistration constructed
// during static initialization finds it ready, whatever order the source files are initialized in.
std::vector<CliCommand>& commandTable() {
  static std::vector<CliCommand> table;
  return table;
}

void printOverview(FILE* out) {
  std::fprintf(out,
               "usage: quillmark-cli [--threads N] COMMAND [OPTIONS] [FILES]\n"
               "       quillmark-cli --help | --version\n\n"
               "The photo tools of Quillmark from the command line.\n"
               "--threads N uses at most N threads for decoding and transforms (1: one thread;\n"
               "default: one per processor).\n\n"
               "commands:\n");
  // Commands come in registration order. Names are padded to 12 columns, so a longer one pushes
  // only its own summary to the right.
  for (const CliCommand& c : commandTable()) std::fprintf(out, "  %-12s %s\n", c.name, c.summary);
  std::fprintf(out,
               "\nNo command writes over an existing file unless --force is given; --in-place is the\n"
               "safe rewrite of the file itself, and import never replaces a file. A command that writes\n"
               "another kind of file (export, decode, exif-save) never writes over a JPEG file or over\n"
               "the file it reads, even with --force. rename, time and import plan every file first and\n"
               "take --dry-run, which prints the plan and changes nothing.\n\n"
               "info, export, transform --in-place, time and rename take folders for their .jpg and .jpeg\n"
               "files, and -r (--recursive) for those of the folders below too. - stands for standard\n"
               "input in 'info -' and for standard output in 'decode FILE -'. A run over many files shows\n"
               "a progress line on stderr when it is a terminal.\n\n"
               "exit status (every command):\n"
               "  0  success: every file was done\n"
               "  1  a file failed or was refused (named on stderr); the command says whether the others\n"
               "     were done\n"
               "  2  bad arguments (an unknown command or option, a missing or invalid value): nothing was\n"
               "     done\n\n"
               "'quillmark-cli COMMAND --help' describes a command; 'quillmark-cli COMMAND --version'\n"
               "prints the version as --version does. The manual page quillmark-cli(1) describes them all.\n");
}

int printVersion() {
  std::printf("quillmark-cli %s\n", "1.2a");
  return 0;
}
}  // namespace

// Stores a copy of the command. Registration has to be over before main looks a command up: main
// holds a reference into the table while the command runs, and growing the vector would invalidate
// it.
CliRegistration::CliRegistration(const CliCommand& command) { commandTable().push_back(command); }

const std::vector<CliCommand>& cliCommands() { return commandTable(); }

// Hands `status` back unchanged, so a caller can report and leave in one statement: return
// cliFail(message, 2).
int cliFail(const std::string& message, int status) {
  clearCliProgress(ActiveCliProgress);  // the message on a line of its own; the line comes back at the next file
  std::fprintf(stderr, "quillmark-cli: %s\n", message.c_str());
  return status;
}

// Looks at every argument, whatever its position, so a --help standing where an option's value
// belongs counts too. On true the usage is already on stdout and the command has nothing left to
// do.
bool cliWantsHelp(const std::vector<std::string>& args, const CliCommand& command) {
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(command.usage, stdout);
      return true;
    }
  }
  return false;
}

// The value of --threads: 1..1024, else -1.
int parseThreadCount(const char* text) {
  int n = 0;
  for (const char* p = text; *p; ++p) {
    // The test of n comes before the multiplication, so n never exceeds 1024 * 10 + 9 and cannot
    // overflow however long the text is. "99999" reaches 9999 after four digits and is refused at
    // the fifth.
    if (*p < '0' || *p > '9' || n > 1024) return -1;
    n = n * 10 + (*p - '0');
  }
  // An empty text leaves n at 0 and is refused like "0"; leading zeros are accepted, so "007"
  // gives 7.
  return (n >= 1 && n <= 1024) ? n : -1;
}

int main(int argc, char** argv) {
  setSafeWriteCleanupReport(reportStaleTemporary);  // every write says what a killed one left and it removed
  // Global options before the command.
  while (argc >= 2 && std::strcmp(argv[1], "--threads") == 0) {
    // A missing value takes the same -1 as an invalid one, so both end in the one message.
    int n = argc >= 3 ? parseThreadCount(argv[2]) : -1;
    if (n < 0) return cliFail("--threads needs a number of threads from 1 to 1024", 2);
    setWorkerThreadLimit(n);
    // The program name moves up two places, so that argv[0] and argv[1] keep their meaning after
    // the shift. "quillmark-cli --threads 4 info a.jpg" (argc 5) becomes "quillmark-cli info
    // a.jpg" (argc 3), and the loop can meet a second --threads.
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }
  // No command is a usage error, so the overview goes to stderr with status 2; asked for with
  // --help, it goes to stdout with status 0.
  if (argc < 2) {
    printOverview(stderr);
    return 2;
  }
  std::string first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") {
    printOverview(stdout);
    return 0;
  }
  if (first == "--version") return printVersion();
  for (const CliCommand& c : commandTable()) {
    if (first != c.name) continue;
    // The command gets only what follows its name; the program name and the global options are not
    // among its arguments.
    const std::vector<std::string> args(argv + 2, argv + argc);
    // This runs before the command sees its arguments, so --version wins over everything else on
    // the line, --help included.
    for (const std::string& a : args)
      if (a == "--version") return printVersion();  // COMMAND --version as --version
    return c.run(args);
  }
  return cliFail("unknown command '" + first + "' (see quillmark-cli --help)", 2);
}
