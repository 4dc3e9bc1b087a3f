// quillmark-cli info: the metadata rows of JPEG files as the metadata pane shows them, one row
// per line, name and value separated by a tab.
#include <cstdio>
#include <cstring>

#include "base/work_ahead.h"
#include "cli/cli.h"
#include "cli/cli_messages.h"
#include "cli/info_charset.h"
#include "cli/info_language.h"
#include "jpeg/jpeg_file.h"
#include "metadata/load_jpeg_file.h"
#include "shell/metadata_rows.h"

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
  MetadataSwitches switches;
  int32_t codePageClass;
};

// Reads one file with the readers the switches ask for. Null when every switch is off, the name
// is empty or the JpegFile cannot be made. It looks up no text, so it may run on any thread.
JpegFile* loadInfoFile(const std::string& path, const MetadataSwitches& switches, int32_t codePageClass) {
  if (path.empty() || !(switches.imageData || switches.exifMetaData || switches.xmpMetaData)) return nullptr;
  JpegFile* file = createJpegFile();
  if (!file) return nullptr;
  file->codePage = codePageClass;
  loadJpegFile(file, path.c_str(), switches.exifMetaData, switches.xmpMetaData);
  return file;
}

void* readInfoFile(void* context, int index, const WorkAheadWorker*) {
  const InfoReading* reading = static_cast<const InfoReading*>(context);
  return loadInfoFile((*reading->files)[index], reading->switches, reading->codePageClass);
}

void discardInfoFile(void*, int, void* file) { destroyJpegFile(static_cast<JpegFile*>(file)); }

// Prints the rows of a read file as the metadata pane lists them and destroys it (a null file
// prints nothing); false, after the message on stderr, when the read failed.
bool printFileRows(JpegFile* file, const std::string& path, const MetadataSwitches& switches,
                   const CliLanguage& language) {
  if (!file) return true;
  const JpegError error = file->error;
  for (const MetadataRow& row : CollectMetadataRows(*file, switches)) {
    std::printf("%s\t%s\n", consoleText(row.name.c_str(), language.nameCodePage).c_str(),
                consoleText(row.value.c_str(), language.valueCodePage).c_str());
  }
  destroyJpegFile(file);
  if (error == JpegErrorNone) return true;
  std::fflush(stdout);  // the Error row above, and the same on stderr for scripts
  cliFail(readFailureMessage(error, path));
  return false;
}

const CliCommand InfoCommand = {"info", "print the metadata rows of JPEG files", InfoUsage, runInfo};
CliRegistration registerInfo(InfoCommand);

int runInfo(const std::vector<std::string>& args) {
  if (cliWantsHelp(args, InfoCommand)) return 0;
  MetadataSwitches switches{true, true, false};
  CliLanguage language = cliLanguage("eng");
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--lang") {
      if (int status = takeLanguageOption(args, &i, &language)) return status;
    } else if (a == "--no-image-data") {
      switches.imageData = false;
    } else if (a == "--no-exif") {
      switches.exifMetaData = false;
    } else if (a == "--xmp") {
      switches.xmpMetaData = true;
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
  int threads = files.size() > 1 ? workAheadThreads(InfoReadThreads) : 0;
  WorkAhead* ahead = startWorkAhead(static_cast<int>(files.size()), threads, threads * InfoReadWindow, readInfoFile,
                                    discardInfoFile, &reading);
  int status = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i];
    if (files.size() > 1) std::printf("== %s ==\n", path.c_str());
    JpegFile* file = ahead ? static_cast<JpegFile*>(takeWorkAheadResult(ahead, static_cast<int>(i)))
                           : loadInfoFile(path, switches, language.codePageClass);
    if (!printFileRows(file, path, switches, language)) status = 1;
  }
  stopWorkAhead(ahead);
  return status;
}
}  // namespace
