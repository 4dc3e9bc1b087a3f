// quillmark-cli export: the metadata table of JPEG files written as text, XHTML or SQL, byte for
// byte what the window's "Export list..." writes for the same files in the same language.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "batch/metadata_export.h"
#include "cli/cli.h"
#include "cli/cli_files.h"
#include "cli/cli_messages.h"
#include "cli/cli_outputs.h"
#include "cli/cli_progress.h"
#include "cli/cli_targets.h"
#include "cli/info_language.h"
#include "jpeg/jpeg_file.h"
#include "uikit/texts.h"

namespace {
// Writes one table with a row for each given JPEG file. runExport reads the options, expands
// folders into files, checks OUTPUT against the expanded list and then drives a MetadataExport
// through begin, read-ahead, one add per file and finish. The list is complete before the output
// is begun, and its order is the order of the rows. The language decides the column titles and,
// where the system names no code page, the encoding too.
const char ExportUsage[] =
    "usage: quillmark-cli export [--lang eng|slo|cro] [--force] [-r] OUTPUT [FILE|FOLDER...]\n\n"
    "Writes one table of the metadata of the JPEG files, one row per FILE in the order given, to\n"
    "OUTPUT. The columns are the full path, the ten image-data fields and every EXIF and XMP\n"
    "property of any of the files, in order of first appearance; values over 64 characters are\n"
    "cut to 60 and \"...\". The extension of OUTPUT picks the format: .htm or .html an XHTML page\n"
    "(each path a link to its file:/// URL, a relative path taken in the current folder), .sql an\n"
    "SQL script that creates and fills the table photo_list (MySQL/MariaDB), .csv a CSV table for\n"
    "spreadsheets (RFC 4180, UTF-8 with a byte-order mark, values never cut), anything else\n"
    "tab-separated text. Lines end with CR LF. A file that cannot be read still gets its row;\n"
    "with no FILE the table has no rows.\n\n"
    "Code page: titles and values are 8-bit text, Windows-1250 for slo and cro and Windows-1252\n"
    "for eng (on Windows: the system's ANSI code page, as in the window). The page and the script\n"
    "declare it; the CSV table holds the same texts in UTF-8.\n\n"
    "  --lang L   language of the column titles: eng (default), slo or cro\n"
    "  --force    replace an existing OUTPUT\n"
    "  -r, --recursive  the files of the folders below each FOLDER too\n\n"
    "A FOLDER stands for its .jpg and .jpeg files in name order. Over many files, a progress\n"
    "line shows on stderr when it is a terminal.\n\n"
    "An existing OUTPUT is left unchanged unless --force is given; an OUTPUT that is a JPEG file\n"
    "(by its first bytes, whatever its name) or one of the FILEs is refused even with --force.\n"
    "OUTPUT is written to a temporary file beside it that replaces it only when the whole table is\n"
    "on disk: a failed export leaves an existing OUTPUT as it was and makes no new one. A folder, a\n"
    "device or a read-only OUTPUT is refused.\n\n"
    "Exit status 1 when OUTPUT is refused, cannot be created or is not written completely.\n";

int runExport(const std::vector<std::string>& args);
const CliCommand ExportCommand = {"export", "write the metadata table of JPEG files (text, XHTML, SQL, CSV)",
                                  ExportUsage, runExport};
CliRegistration registerExport(ExportCommand);

// The code page the titles and values come out in (see the usage text): the system's where it
// has one, else the language's.
int32_t exportCodePageClass(const CliLanguage& language) {
  // The system's code page outranks the language: with 1250 even an English table is Central
  // European, and any other nonzero value gives Western. Zero leaves the choice to the language.
  if (const int system = cliAnsiCodePage()) return system == 1250 ? CodePageCentralEurope : CodePageWestern;
  return language.language == LanguageEnglish ? CodePageWestern : CodePageCentralEurope;
}

// Returns 0 when the table is complete and every folder could be read, and 2 for bad arguments.
int runExport(const std::vector<std::string>& options) {
  if (cliWantsHelp(options, ExportCommand)) return 0;
  std::vector<std::string> args = options;
  // Both options are taken out of the copy before the loop, which would otherwise refuse them or
  // take them for files.
  const bool force = takeForceOption(&args);
  const bool recursive = takeRecursiveOption(&args);
  CliLanguage language = cliLanguage("eng");
  std::vector<std::string> paths;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--lang") {
      // An unknown dash word is an error only until OUTPUT is known; after that it counts as a
      // file name. The test for an empty argument guards a[0].
      if (int status = takeLanguageOption(args, &i, &language)) return status;
    } else if (!a.empty() && a[0] == '-' && paths.empty()) {
      return cliFail("unknown option '" + a + "' (see quillmark-cli export --help)", 2);
    } else {
      paths.push_back(a);
    }
  }
  if (paths.empty()) return cliFail("export needs OUTPUT (see quillmark-cli export --help)", 2);
  // Set before the folders are expanded and the export begins, so messages and titles from here on
  // follow --lang.
  applyCliLanguage(language);
  int unreadFolders = 0;
  // The first path is OUTPUT and is left out; with no others the list is empty and the table gets
  // no rows.
  const std::vector<std::string> files =
      expandCliTargets(std::vector<std::string>(paths.begin() + 1, paths.end()), recursive, &unreadFolders);
  // Has to follow the expansion, so that OUTPUT is also compared with the files found inside
  // folders.
  if (checkCliOutput(paths[0], files, CliOutputRules{force, true}))
    return 1;
  MetadataExport run;
  std::error_code ec;
  const std::string folder = std::filesystem::current_path(ec).string();  // the links of relative paths
  // When the current folder cannot be determined, null is passed in place of a path.
  if (!BeginMetadataExport(&run, paths[0].c_str(), exportCodePageClass(language), ec ? nullptr : folder.c_str()))
    return cliFail("cannot create '" + paths[0] + "': " + safeWriteMessage(run.output.write.outcome));
  // These pointers lead into the strings of `files`, which must stay unchanged until the export is
  // finished.
  std::vector<const char*> targets;
  for (const std::string& file : files) targets.push_back(file.c_str());
  // Gets the same list, in the same order, as the loop below adds it.
  ReadMetadataExportAhead(&run, targets.data(), static_cast<int>(targets.size()));
  CliProgress progress;
  beginCliProgress(&progress, stderr, targets.size());
  for (size_t i = 0; i < targets.size(); ++i) {
    stepCliProgress(&progress, i, targets[i]);
    // No result is looked at: a file that cannot be read still has its row and does not change the
    // exit status.
    AddMetadataExportFile(&run, targets[i]);
  }
  // Ended before the finish, so that an error message does not land on the progress line.
  endCliProgress(&progress);
  // OUTPUT counts as written only if this succeeds; the rows added so far are no proof of that.
  if (!FinishMetadataExport(&run, true))
    return cliFail("cannot write '" + paths[0] + "' completely: " + safeWriteMessage(run.output.write.outcome));
  // A folder that could not be read gives status 1 although the table of the remaining files was
  // written.
  return unreadFolders ? 1 : 0;
}
}  // namespace
