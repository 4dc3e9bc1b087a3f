// quillmark-cli exif-save and exif-replace: the EXIF block of a JPEG file to a ".xif" file, and a
// JPEG file rewritten with the block of a ".xif" file in place of its own.
#include <cstdio>

#include "cli/cli.h"
#include "cli/cli_messages.h"
#include "cli/cli_outputs.h"
#include "cli/info_charset.h"
#include "cli/info_language.h"
#include "exif/exif_transfer.h"

namespace {
// Carries an EXIF block from a JPEG file to a .xif file and from a .xif file into a JPEG file.
// Both commands follow the same path: parseArgs splits the options from the file names, the output
// is checked, and a JpegFile made for the one call does the transfer. A failure comes back in two
// parts, the error code in the JpegFile and the outcome of the write, and fileFailureMessage makes
// one message of them.
const char SaveUsage[] =
    "usage: quillmark-cli exif-save [--lang eng|slo|cro] [--force] JPEG XIF\n\n"
    "Writes the EXIF block of JPEG (the TIFF data of its EXIF APP1 segment) to the file XIF.\n"
    "Fails when JPEG has no EXIF block. An existing XIF is left unchanged unless --force is given,\n"
    "and then replaced in one step when the block is written; an XIF that is a JPEG file (by its\n"
    "first bytes) or JPEG itself is refused even with --force.\n";
const char ReplaceUsage[] =
    "usage: quillmark-cli exif-replace [--lang eng|slo|cro] [--force] SOURCE DESTINATION XIF\n\n"
    "Writes DESTINATION as SOURCE with its EXIF block replaced by the content of XIF (or with a\n"
    "new EXIF segment right after the start of the file when SOURCE has none). Every other byte\n"
    "of SOURCE is kept. DESTINATION may be SOURCE itself; another existing DESTINATION is left\n"
    "unchanged unless --force is given. Blocks above 65527 bytes are refused, and so is an XIF\n"
    "that is not an EXIF block (empty, or not a TIFF header with its first directory inside it).\n"
    "DESTINATION is replaced in one step when it is complete, keeping its permissions and times;\n"
    "a failure leaves it as it was, and a read-only DESTINATION is refused.\n";

// Splits --lang and --force from the positional arguments; false (after a message) for a bad language.
bool parseArgs(const std::vector<std::string>& args, CliLanguage* language, bool* force, std::vector<std::string>* rest) {
  *language = cliLanguage("eng");
  *force = false;
  // Options may stand anywhere among the file names, as everything else is gathered in `rest` in
  // its order.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--force") {
      *force = true;
    } else if (args[i] == "--lang") {
      // Gets the index by pointer so that it can move past the language's value; a nonzero result
      // means a message was already given.
      if (takeLanguageOption(args, &i, language)) return false;
    } else {
      rest->push_back(args[i]);
    }
  }
  // Applied once the whole line is read, so the messages of the callers come out in the chosen
  // language wherever --lang stood.
  applyCliLanguage(*language);
  return true;
}

int runSave(const std::vector<std::string>& args);
const CliCommand SaveCommand = {"exif-save", "save the EXIF block of a JPEG file to a .xif file", SaveUsage, runSave};
CliRegistration registerSave(SaveCommand);

// Returns 0 when XIF was written and 2 for bad arguments.
int runSave(const std::vector<std::string>& args) {
  if (cliWantsHelp(args, SaveCommand)) return 0;
  CliLanguage language;
  std::vector<std::string> rest;
  bool force = false;
  if (!parseArgs(args, &language, &force, &rest)) return 2;
  if (rest.size() != 2) return cliFail("exif-save needs JPEG and XIF (see quillmark-cli exif-save --help)", 2);
  // JPEG is listed as an input that XIF must not overwrite, and the second rule, set here, refuses
  // an XIF that is itself a JPEG file.
  if (checkCliOutput(rest[1], {rest[0]}, CliOutputRules{force, true})) return 1;
  JpegFile* file = createJpegFile();
  if (!file) return cliFail("out of memory");
  SafeWriteOutcome outcome{SafeWriteOk, 0};
  bool ok = saveExifBlock(file, rest[0].c_str(), rest[1].c_str(), &outcome);
  // Copied out before the JpegFile that holds it is destroyed.
  int32_t code = file->error;
  destroyJpegFile(file);
  // XIF is named twice because it is both the file written and the block file of this command.
  return ok ? 0 : cliFail(fileFailureMessage(code, outcome, rest[0], rest[1], rest[1]));
}

int runReplace(const std::vector<std::string>& args);
const CliCommand ReplaceCommand = {"exif-replace", "put the EXIF block of a .xif file into a JPEG file",
                                   ReplaceUsage, runReplace};
CliRegistration registerReplace(ReplaceCommand);

// Expects exactly three names, in the order SOURCE, DESTINATION, XIF.
int runReplace(const std::vector<std::string>& args) {
  if (cliWantsHelp(args, ReplaceCommand)) return 0;
  CliLanguage language;
  std::vector<std::string> rest;
  bool force = false;
  if (!parseArgs(args, &language, &force, &rest)) return 2;
  if (rest.size() != 3)
    return cliFail("exif-replace needs SOURCE, DESTINATION and XIF (see quillmark-cli exif-replace --help)", 2);
  // Rewriting SOURCE in place needs no --force, so the check is left out when both names lead to
  // the same file. For another DESTINATION the JPEG rule is off, since a JPEG file is just what is
  // to be replaced there.
  if (!cliSameFile(rest[0], rest[1]) && checkCliOutput(rest[1], {}, CliOutputRules{force, false})) return 1;
  JpegFile* file = createJpegFile();
  if (!file) return cliFail("out of memory");
  // The destination may be the source: the safe write path reads it under the lock and replaces it.
  SafeWriteOutcome outcome{SafeWriteOk, 0};
  bool ok = replaceExifFromFile(file, rest[0].c_str(), rest[1].c_str(), rest[2].c_str(), &outcome);
  int32_t code = file->error;
  destroyJpegFile(file);
  return ok ? 0 : cliFail(fileFailureMessage(code, outcome, rest[0], rest[1], rest[2]));
}
}  // namespace
