// quillmark-cli quant: the 8 x 8 values of one quantization table of a JPEG file, row by row.
#include <cstdio>
#include <cstdlib>

#include "cli/cli.h"
#include "cli/cli_messages.h"
#include "cli/info_language.h"
#include "jpeg/image_data.h"
#include "jpeg/jpeg_file.h"
#include "metadata/load_jpeg_file.h"

namespace {
// Loads one JPEG with both metadata readers switched off, copies the chosen table into a local
// array and frees the file before it either reports the read error or prints. A wrong number of
// arguments or a bad table number returns 2 before the file is opened.
const char QuantUsage[] =
    "usage: quillmark-cli quant [--lang eng|slo|cro] FILE N\n\n"
    "Prints quantization table N (0-3) of a JPEG file as 8 rows of 8 values in natural order,\n"
    "separated by tabs. A table the file does not define prints as zeros.\n";

int runQuant(const std::vector<std::string>& args);
const CliCommand QuantCommand = {"quant", "print a quantization table of a JPEG file", QuantUsage, runQuant};
CliRegistration registerQuant(QuantCommand);

int runQuant(const std::vector<std::string>& args) {
  if (cliWantsHelp(args, QuantCommand)) return 0;
  CliLanguage language = cliLanguage("eng");
  // Whatever is not --lang counts as FILE or N, so the option may stand before, between or after
  // them.
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--lang") {
      if (int status = takeLanguageOption(args, &i, &language)) return status;
    } else {
      rest.push_back(args[i]);
    }
  }
  if (rest.size() != 2) return cliFail("quant needs FILE and N (see quillmark-cli quant --help)", 2);
  char* end = nullptr;
  long n = std::strtol(rest[1].c_str(), &end, 10);
  // Empty text needs its own test: strtol would return 0 with *end already 0, and it would pass as
  // table 0. With "2x" the parse stops at the x, so *end is not 0.
  if (rest[1].empty() || *end != 0 || n < 0 || n > 3) return cliFail("N must be 0, 1, 2 or 3", 2);
  applyCliLanguage(language);
  JpegFile* file = createJpegFile();
  if (!file) return cliFail("out of memory");
  loadJpegFile(file, rest[0].c_str(), false, false);
  // The error is copied out because the file is gone by the time it is checked.
  int32_t error = file->error;
  uint16_t values[64];
  quantTableValues(file, static_cast<int>(n), values);
  destroyJpegFile(file);
  if (error != JpegErrorNone) return cliFail(readFailureMessage(error, rest[0]));
  for (int r = 0; r < 8; ++r) {
    // Row 2, column 3 is values[19].
    for (int c = 0; c < 8; ++c) std::printf(c ? "\t%u" : "%u", static_cast<unsigned>(values[8 * r + c]));
    std::printf("\n");
  }
  return 0;
}
}  // namespace
