// quillmark-cli exif: the location removed from photographs and their capture dates shifted or
// set, each file changed in place (or written to -o OUTPUT) through the safe write path.
#include <cstdio>
#include <string>
#include <vector>

#include "batch/exif_dates.h"
#include "cli/cli.h"
#include "cli/cli_files.h"
#include "cli/cli_messages.h"
#include "cli/cli_outputs.h"
#include "cli/info_language.h"
#include "metadata/location_strip.h"
#include "resources/text_ids.h"

namespace {

// Changes the location or the capture dates in one or more JPEG files. parseOptions turns the
// command line into an ExifOptions, runExif checks an -o output once, and changeOne then handles
// each file with a JpegFile of its own. A dry run takes the same path with MetadataPlanOnly in
// place of MetadataWrite, so it reports from the same calculation. The file time is set last,
// after the new content is in place.
const char Usage[] =
    "usage: quillmark-cli exif strip-gps [OPTIONS] FILE...\n"
    "       quillmark-cli exif shift [OPTIONS] [--file-time] OFFSET FILE...\n"
    "       quillmark-cli exif set [OPTIONS] [--file-time] \"YYYY:MM:DD HH:MM:SS\" FILE...\n\n"
    "Changes the EXIF data of JPEG files in place, moving no other byte of the file.\n"
    "  strip-gps  removes the location: the GPS directory of EXIF (its pointer removed, its bytes\n"
    "             blanked) and the GPS properties of the XMP packet. A file without a location is\n"
    "             reported and left untouched.\n"
    "  shift      moves DateTimeOriginal, DateTimeDigitized and DateTime by OFFSET,\n"
    "             [+|-][DAYS ]H:MM[:SS], for example +1:00, -0:30:15 or \"+2 0:00\".\n"
    "  set        sets those three dates to the given date.\n"
    "Only the dates a file has are changed; the sub-second and time-offset tags stay as they are,\n"
    "and the dates of the XMP packet are not changed. A file with a date that is not a valid EXIF\n"
    "date, or that would leave the years 1 to 9999, is reported and left as it was.\n\n"
    "Options:\n"
    "  -o OUTPUT    write the result to OUTPUT instead of changing FILE (one FILE only); an\n"
    "               existing OUTPUT is left unchanged unless --force is given\n"
    "  --force      allow -o to replace an existing file\n"
    "  --file-time  (shift, set) the file's modification time becomes the new capture time\n"
    "               (DateTimeOriginal, else DateTimeDigitized, else DateTime) as a local time\n"
    "  --dry-run    print what would change and change nothing\n"
    "  --lang eng|slo|cro   the language of the messages\n"
    "  --           the arguments after it are no options\n\n"
    "Each file is written to a temporary file beside it and replaces it in one step when it is\n"
    "complete, keeping its permissions and times (unless --file-time); a failure leaves it as it\n"
    "was, and a read-only file is refused. Exit status 0 when every file was done, 1 when a file\n"
    "failed, 2 for bad arguments.\n";

// The command line once read.
struct ExifOptions {
  // One of strip-gps, shift or set once parseOptions has succeeded.
  std::string mode;
  std::string output;  // -o, or ""
  bool force = false, fileTime = false, dryRun = false;
  // `set` tells which part counts: `date` when it is true, `shiftSeconds` when it is false.
  // strip-gps does not use it.
  ExifDateChange dates{false, {}, 0, 0, 0};
  std::vector<std::string> files;
};

// Reads the arguments; 0, or the exit status 2 after a message.
int parseOptions(const std::vector<std::string>& args, ExifOptions* o) {
  CliLanguage language = cliLanguage("eng");
  std::vector<std::string> rest;
  // Turned off by "--"; from then on every argument is positional, so a file named "--force" can
  // be given.
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!options) rest.push_back(a);
    else if (a == "--") options = false;
    else if (a == "--force") o->force = true;
    else if (a == "--file-time") o->fileTime = true;
    else if (a == "--dry-run") o->dryRun = true;
    else if (a == "--lang") {
      // A nonzero status means the language was refused with a message; otherwise `i` has moved
      // past the value.
      if (int status = takeLanguageOption(args, &i, &language)) return status;
    } else if (a == "-o") {
      if (++i >= args.size()) return cliFail("-o needs an OUTPUT", 2);
      o->output = args[i];
    } else {
      // Unknown words with a dash are kept as well, so that a negative OFFSET such as -0:30:15
      // reaches its parser without a "--" before it.
      rest.push_back(a);
    }
  }
  applyCliLanguage(language);
  if (rest.empty()) return cliFail("exif needs strip-gps, shift or set (see quillmark-cli exif --help)", 2);
  o->mode = rest[0];
  // Index of the first FILE in `rest`: 1 after strip-gps, 2 after an operation with a value.
  // "shift +1:00 a.jpg" leaves a.jpg at index 2.
  size_t first = 1;
  if (o->mode == "shift" || o->mode == "set") {
    if (rest.size() < 2) return cliFail("exif " + o->mode + " needs its " + (o->mode == "shift" ? "OFFSET" : "date"), 2);
    o->dates.set = o->mode == "set";
    // Only the parser of the chosen operation runs, and it stores its result straight into
    // `dates`.
    if (o->dates.set ? !ParseExifDate(rest[1].c_str(), &o->dates.date) : !ParseExifShift(rest[1].c_str(), &o->dates.shiftSeconds))
      return cliFail(o->dates.set ? "exif set needs a date \"YYYY:MM:DD HH:MM:SS\" of the years 1 to 9999"
                                  : "exif shift needs an OFFSET [+|-][DAYS ]H:MM[:SS], for example +1:00", 2);
    first = 2;
  } else if (o->mode != "strip-gps") {
    return cliFail("unknown exif operation '" + o->mode + "' (see quillmark-cli exif --help)", 2);
  } else if (o->fileTime) {
    // Removing a location yields no capture time that the file's time could follow.
    return cliFail("--file-time goes with shift and set", 2);
  }
  o->files.assign(rest.begin() + long(first), rest.end());
  if (o->files.empty()) return cliFail("exif " + o->mode + " needs at least one FILE", 2);
  // Several files would all be written to the same OUTPUT.
  if (!o->output.empty() && o->files.size() != 1) return cliFail("-o OUTPUT takes exactly one FILE", 2);
  return 0;
}

// The file's modification time set to a local capture time; false after a message.
bool followCaptureTime(const std::string& path, const CalendarTime& capture) {
  // Called when the EXIF change is already written, so a failure here does not undo it, and the
  // message says so.
  CliFileTime time{0, 0};
  std::string why;
  // A failed conversion skips the second call and leaves `why` empty, in which case the message
  // ends without a reason.
  if (!cliLocalToUniversal(capture, &time.seconds) || !cliWriteModificationTime(path, time, &why)) {
    cliFail(path + ": the EXIF dates were changed, but the file's time cannot be set" + (why.empty() ? "" : ": " + why));
    return false;
  }
  return true;
}

// One file; false after a message when it failed.
bool changeOne(const ExifOptions& o, const std::string& path) {
  JpegFile* file = createJpegFile();
  if (!file) {
    cliFail("out of memory");
    return false;
  }
  // The file that holds the result, used for the messages and for the file time; a null
  // `destination` stands for a change in place.
  const std::string written = o.output.empty() ? path : o.output;
  const char* destination = o.output.empty() ? nullptr : o.output.c_str();
  SafeWriteOutcome outcome{SafeWriteOk, 0};
  bool ok = false, changed = false;
  CalendarTime capture{};
  // Success and change are separate here: a file without a location succeeds with `changed` false.
  // The date operations below have one result for both.
  if (o.mode == "strip-gps") ok = stripLocation(file, path.c_str(), destination, &changed, &outcome, o.dryRun ? MetadataPlanOnly : MetadataWrite);
  else ok = changed = ChangeExifDatesInFile(file, path.c_str(), destination, o.dates, &capture, &outcome, o.dryRun ? MetadataPlanOnly : MetadataWrite);
  // Saved before the JpegFile goes, as the failure message needs it.
  const int32_t code = file->error;
  destroyJpegFile(file);
  if (!ok) {
    cliFail(fileFailureMessage(code, outcome, path, written));
    return false;
  }
  // Finding no location is a notice, not a failure, and does not affect the exit status.
  if (o.mode == "strip-gps") {
    std::printf("%s\n", changed ? (written + ": " + (o.dryRun ? "location to remove" : "location removed")).c_str()
                                : fileNoticeMessage(path, TextNoLocation).c_str());
    return true;
  }
  // Room for the 19 characters of "YYYY:MM:DD HH:MM:SS" and the terminator.
  char text[20];
  FormatExifDate(capture, text);
  std::printf("%s: %s%s\n", written.c_str(), o.dryRun ? "would be " : "", text);
  // The time comes after the write because the write keeps the file's old times. A dry run stops
  // before it.
  return o.dryRun || !o.fileTime || followCaptureTime(written, capture);
}

int runExif(const std::vector<std::string>& args);
const CliCommand ExifCommand = {"exif", "remove the location, or shift or set the capture dates, of JPEG files", Usage,
                                runExif};
CliRegistration registration(ExifCommand);

// Goes on after a failed file, so one bad photograph does not keep the others from being changed;
// the status is 1 if any failed.
int runExif(const std::vector<std::string>& args) {
  if (cliWantsHelp(args, ExifCommand)) return 0;
  ExifOptions o;
  if (int status = parseOptions(args, &o)) return status;
  if (!o.output.empty()) {
    // parseOptions has made sure that with -o there is exactly one file, so files[0] exists.
    if (cliSameFile(o.files[0], o.output)) return cliFail("OUTPUT is FILE itself; leave out -o to change it in place");
    // A dry run writes nothing, so an existing OUTPUT is no obstacle to it.
    if (!o.dryRun && checkCliOutput(o.output, {}, CliOutputRules{o.force, false})) return 1;
  }
  int failures = 0;
  for (const std::string& path : o.files)
    if (!changeOne(o, path)) ++failures;
  return failures ? 1 : 0;
}

}  // namespace
