// quillmark-cli info: the metadata rows of JPEG files as the metadata pane shows them, one row
// per line, name and value separated by a tab.
#include <cstdio>
#include <cstring>

#include "cli/cli.h"
#include "cli/cli_messages.h"
#include "cli/info_charset.h"
#include "cli/info_language.h"
#include "cli/info_rows.h"
#include "batch/read_ahead.h"
#include "jpeg/jpeg_file.h"

namespace {
const char InfoUsage[] =
    "usage: quillmark-cli info [--lang eng|slo|cro] [--no-image-data] [--no-exif] [--xmp] FILE...\n\n"
    "Prints the metadata rows of each JPEG file as the metadata pane lists them: the image data,\n"
    "an empty separator row, the EXIF rows and, with --xmp, the XMP rows. One row per line, the\n"
    "name and the value separated by a tab. A file that cannot be read gives a single Error row\n"
    "and the same message on stderr.\n"
    "With several files, each file's rows follow a line \"== FILE ==\".\n\n"
    "  --lang L          language of the names: eng (default), slo or cro\n"
    "  --no-image-data   leave out the image-data rows\n"
    "  --no-exif         leave out the EXIF rows\n"
    "  --xmp             add the XMP rows\n";

int runInfo(const std::vector<std::string>& args);

enum : int { InfoReadThreads = 8, InfoReadWindow = 4 };

// What the workers reading ahead share: the paths and the switches, never the text lookup.
struct InfoReading {
  const std::vector<std::string>* files;
  InfoSwitches switches;
  int32_t codePageClass;
};

void* readInfoFile(int index, void* context) {
  const InfoReading* reading = static_cast<const InfoReading*>(context);
  return loadInfoFile((*reading->files)[index].c_str(), reading->switches, reading->codePageClass);
}

void discardInfoFile(void* file, void*) { destroyJpegFile(static_cast<JpegFile*>(file)); }
const CliCommand InfoCommand = {"info", "print the metadata rows of JPEG files", InfoUsage, runInfo};
CliRegistration registerInfo(InfoCommand);

int runInfo(const std::vector<std::string>& args) {
  if (cliWantsHelp(args, InfoCommand)) return 0;
  InfoSwitches switches;
  CliLanguage language = cliLanguage("eng");
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--lang") {
      if (i + 1 >= args.size()) return cliFail("--lang needs eng, slo or cro", 2);
      language = cliLanguage(args[++i]);
      if (!language.valid) return cliFail("unknown language '" + args[i] + "' (eng, slo or cro)", 2);
    } else if (a == "--no-image-data") {
      switches.imageData = false;
    } else if (a == "--no-exif") {
      switches.exif = false;
    } else if (a == "--xmp") {
      switches.xmp = true;
    } else if (!a.empty() && a[0] == '-') {
      return cliFail("unknown option '" + a + "' (see quillmark-cli info --help)", 2);
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) return cliFail("info needs at least one FILE (see quillmark-cli info --help)", 2);
  applyCliLanguage(language);
  // Several files are read and parsed on worker threads ahead of the rows, printed here in order.
  InfoReading reading = {&files, switches, language.codePageClass};
  int threads = files.size() > 1 ? ReadAheadThreads(InfoReadThreads) : 0;
  ReadAhead* ahead = StartReadAhead(static_cast<int>(files.size()), threads, threads * InfoReadWindow, readInfoFile,
                                    discardInfoFile, &reading);
  int status = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i];
    if (files.size() > 1) std::printf("== %s ==\n", path.c_str());
    int32_t error = 0;
    JpegFile* file = ahead ? static_cast<JpegFile*>(TakeReadAhead(ahead, static_cast<int>(i)))
                           : loadInfoFile(path.c_str(), switches, language.codePageClass);
    std::vector<InfoRow> rows = infoRowsOf(file, switches, &error);
    for (const InfoRow& row : rows) {
      std::printf("%s\t%s\n", consoleText(row.name.c_str(), language.nameCodePage).c_str(),
                  consoleText(row.value.c_str(), language.valueCodePage).c_str());
    }
    if (error != 0) {  // the Error row above, and the same on stderr for scripts
      status = 1;
      std::fflush(stdout);
      cliFail(error == JpegErrorOpenImage ? path + ": " + openFailureMessage(path)
                                          : path + ": " + consoleText(jpegErrorMessage(error).c_str(), language.nameCodePage));
    }
  }
  StopReadAhead(ahead);
  return status;
}
}  // namespace
