// quillmark-cli info: the metadata rows of JPEG files as the metadata pane shows them, in UTF-8,
// as escaped name TAB value lines, one JSON array or a CSV table.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/work_ahead.h"
#include "cli/cli.h"
#include "cli/cli_console.h"
#include "cli/cli_files.h"
#include "cli/cli_messages.h"
#include "cli/cli_outputs.h"
#include "cli/cli_progress.h"
#include "cli/cli_targets.h"
#include "cli/info_charset.h"
#include "cli/info_language.h"
#include "cli/info_output.h"
#include "jpeg/jpeg_file.h"
#include "metadata/load_jpeg_file.h"
#include "resources/text_ids.h"
#include "shell/metadata_rows.h"
#include "uikit/texts.h"

namespace {
const char InfoUsage[] =
    "usage: quillmark-cli info [--format text|json|csv] [--lang eng|slo|cro] [--no-image-data]\n"
    "                          [--no-exif] [--xmp] [-r] FILE|FOLDER|-...\n\n"
    "Prints the metadata rows of each JPEG file as the metadata pane lists them: the image data,\n"
    "an empty separator row, the EXIF rows and, with --xmp, the XMP rows. Texts are UTF-8 and come\n"
    "out as the file holds them: XMP text and EXIF text written as UTF-8 as they are, other 8-bit\n"
    "text read in the language's code page (Windows-1250 for slo, Windows-1252 otherwise).\n"
    "A file that cannot be read gives an Error row and the same message on stderr. A FOLDER stands\n"
    "for its .jpg and .jpeg files in name order; - reads one photograph from standard input.\n"
    "Over many files, a progress line shows on stderr when it is a terminal.\n\n"
    "  --format text     (default) one row per line, the name and the value separated by a tab;\n"
    "                    a tab, CR, LF or backslash inside them is written \\t, \\r, \\n or \\\\.\n"
    "                    With several files, each file's rows follow a line \"== FILE ==\".\n"
    "  --format json     one JSON array with an object per file: \"path\", \"status\" (\"ok\" or\n"
    "                    \"error\"), \"error\" (the message, or null) and \"rows\", an array of\n"
    "                    {\"name\", \"value\"} in the order of the text form (no separator rows)\n"
    "  --format csv      RFC 4180 with a UTF-8 byte-order mark: the header path,name,value and a\n"
    "                    line per row (no separator rows; a failed file gives its Error row)\n"
    "  --lang L          language of the names: eng (default), slo or cro\n"
    "  --no-image-data   leave out the image-data rows\n"
    "  --no-exif         leave out the EXIF rows\n"
    "  --xmp             add the XMP rows\n"
    "  -r, --recursive   the files of the folders below each FOLDER too\n\n"
    "Exit status: 0 every file was read, 1 a file could not be read, 2 bad arguments.\n";

int runInfo(const std::vector<std::string>& args);

enum : int { InfoReadThreads = 8, InfoReadWindow = 4 };

// What the workers reading ahead share: the paths and the switches, never the text lookup.
struct InfoReading {
  const std::vector<std::string>* files;
  MetadataSwitches switches;
  int32_t codePageClass;
};

// Reads one file with the readers the switches ask for, its rows kept as the file's UTF-8. Null
// when every switch is off, the name is empty or the JpegFile cannot be made. It looks up no
// text, so it may run on any thread.
JpegFile* loadInfoFile(const std::string& path, const MetadataSwitches& switches, int32_t codePageClass) {
  if (path.empty() || !(switches.imageData || switches.exifMetaData || switches.xmpMetaData)) return nullptr;
  JpegFile* file = createJpegFile();
  if (!file) return nullptr;
  file->codePage = codePageClass;
  file->utf8Rows = 1;
  loadJpegFile(file, path.c_str(), switches.exifMetaData, switches.xmpMetaData);
  return file;
}

void* readInfoFile(void* context, int index, const WorkAheadWorker*) {
  const InfoReading* reading = static_cast<const InfoReading*>(context);
  return loadInfoFile((*reading->files)[index], reading->switches, reading->codePageClass);
}

void discardInfoFile(void*, int, void* file) { destroyJpegFile(static_cast<JpegFile*>(file)); }

// The code page of the program's own texts as LoadText returns them: the string table's natively,
// the system's ANSI code page on Windows.
int nameCodePage(const CliLanguage& language) { return cliAnsiCodePage() ? cliAnsiCodePage() : language.nameCodePage; }

// The record of a read file, all in UTF-8, and the file destroyed (a null file gives a record
// without rows). A failed read gives ok false with the message and its code in *error.
InfoRecord infoRecord(JpegFile* file, const std::string& path, const MetadataSwitches& switches,
                      const CliLanguage& language, JpegError* error) {
  InfoRecord record{cliSystemToUtf8(path), true, "", {}};
  *error = file ? file->error : JpegErrorNone;
  if (!file) return record;
  if (*error != JpegErrorNone) {
    record.ok = false;
    record.error = cliSystemToUtf8(readFailureText(*error, path));
  } else {
    const int names = nameCodePage(language);
    for (MetadataRow& row : CollectMetadataRows(*file, switches))
      record.rows.push_back({rowTextToUtf8(std::move(row.name), names), rowTextToUtf8(std::move(row.value), language.valueCodePage)});
  }
  destroyJpegFile(file);
  return record;
}

const CliCommand InfoCommand = {"info", "print the metadata rows of JPEG files (text, JSON, CSV)", InfoUsage, runInfo};
CliRegistration registerInfo(InfoCommand);

int runInfo(const std::vector<std::string>& args) {
  if (cliWantsHelp(args, InfoCommand)) return 0;
  MetadataSwitches switches{true, true, false};
  CliLanguage language = cliLanguage("eng");
  InfoFormat format = InfoFormatText;
  std::vector<std::string> arguments = args;
  const bool recursive = takeRecursiveOption(&arguments);
  std::vector<std::string> files;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--lang") {
      if (int failed = takeLanguageOption(arguments, &i, &language)) return failed;
    } else if (a == "--format") {
      if (i + 1 >= arguments.size() || !infoFormatByName(arguments[i + 1], &format))
        return cliFail("--format needs text, json or csv", 2);
      ++i;
    } else if (a == "--no-image-data") {
      switches.imageData = false;
    } else if (a == "--no-exif") {
      switches.exifMetaData = false;
    } else if (a == "--xmp") {
      switches.xmpMetaData = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return cliFail("unknown option '" + a + "' (see quillmark-cli info --help)", 2);
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) return cliFail("info needs at least one FILE (see quillmark-cli info --help)", 2);
  if (std::count(files.begin(), files.end(), "-") > 1) return cliFail("info reads standard input (-) once", 2);
  int status = 0, unreadFolders = 0;
  files = expandCliTargets(files, recursive, &unreadFolders);
  if (unreadFolders) status = 1;
  // What is read: the paths given, standard input copied into a temporary file for "-".
  std::vector<std::string> reads = files;
  std::string why, input;
  for (std::string& path : reads) {
    if (path != "-") continue;
    input = copyStandardInput(&why);
    if (input.empty()) return cliFail("-: " + why);
    path = input;
  }
  applyCliLanguage(language);
  if (format != InfoFormatText) cliBinaryStream(stdout);  // the CR LF of CSV and the JSON bytes as they are
  const std::string errorName = rowTextToUtf8(LoadText(TextError), nameCodePage(language));
  // Several files are read and parsed on worker threads ahead of the rows, printed here in order.
  InfoReading reading = {&reads, switches, language.codePageClass};
  int threads = files.size() > 1 ? workAheadThreads(InfoReadThreads) : 0;
  WorkAhead* ahead = startWorkAhead(static_cast<int>(files.size()), threads, threads * InfoReadWindow, readInfoFile,
                                    discardInfoFile, &reading);
  InfoWriter writer{stdout, format, files.size(), 0};
  beginInfoOutput(&writer);
  CliProgress progress;
  beginCliProgress(&progress, stderr, files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    stepCliProgress(&progress, i, files[i]);
    JpegFile* file = ahead ? static_cast<JpegFile*>(takeWorkAheadResult(ahead, static_cast<int>(i)))
                           : loadInfoFile(reads[i], switches, language.codePageClass);
    JpegError error = JpegErrorNone;
    writeInfoRecord(&writer, infoRecord(file, files[i], switches, language, &error), errorName);
    if (error == JpegErrorNone) continue;
    std::fflush(stdout);  // the Error row, and the same on stderr for scripts
    status = cliFail(readFailureMessage(error, files[i]));
  }
  endCliProgress(&progress);
  endInfoOutput(&writer);
  stopWorkAhead(ahead);
  if (!input.empty()) std::remove(input.c_str());
  return status;
}
}  // namespace
