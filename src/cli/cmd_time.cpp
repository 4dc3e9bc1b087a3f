// quillmark-cli time: the file-time operations of the window over the files named on the
// command line (now, a given local time, a repair offset with the window's calendar arithmetic)
// and the modification time taken from each photograph's EXIF date of original.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/calendar_time.h"
#include "cli/cli.h"
#include "cli/cli_files.h"
#include "cli/cli_messages.h"
#include "cli/cli_outputs.h"
#include "cli/cli_progress.h"
#include "cli/cli_targets.h"
#include "jpeg/jpeg_file.h"
#include "metadata/load_jpeg_file.h"

namespace {

// Sets file modification times from the command line. runTime takes the flags and the operation
// word off the arguments, works out once what now, set or shift needs, expands the targets into a
// list of files and passes each to changeOne. changeOne reads the stored time, derives the new one
// (for exif from the photograph itself) and hands both to writeTime, which writes, reads back and
// compares. A function that fails prints its message itself and returns false, so the loop in
// runTime only has to count it and go on with the next file.
const char Usage[] =
    "usage: quillmark-cli time [--dry-run] [-r] now FILE|FOLDER...\n"
    "       quillmark-cli time [--dry-run] [-r] set \"YYYY-MM-DD hh:mm:ss\" FILE|FOLDER...\n"
    "       quillmark-cli time [--dry-run] [-r] shift Y M D h m s FILE|FOLDER...\n"
    "       quillmark-cli time [--dry-run] [-r] exif FILE|FOLDER...\n\n"
    "Changes the modification time of every FILE, as the \"Time\" tab of the window does:\n"
    "  now    the current time\n"
    "  set    the given local time, turned into universal time with the offset the time zone\n"
    "         has on that date (summer time counts for a summer date whatever the season now)\n"
    "  shift  the stored time plus whole years, months, days, hours, minutes and seconds (each\n"
    "         signed); a day beyond the month's end rolls into the next month (31 March plus a\n"
    "         month is 1 May); results before 1601 or after 30827 are refused\n"
    "  exif   the photograph's EXIF date of original, a local time converted as with set;\n"
    "         files without that date are reported and left alone\n"
    "A FOLDER stands for its .jpg and .jpeg files in name order, and with -r (--recursive) for\n"
    "those of the folders below it too; a folder itself keeps its time. A pipe or a device given\n"
    "as a FILE is refused and keeps its time. Over many files, a progress line shows on stderr\n"
    "when it is a terminal.\n"
    "The time set is read back: one that the file system cannot hold (it stores another, more\n"
    "than 2 seconds off) is a failure that prints both times, and the file keeps its time. Each\n"
    "change is printed in universal time; the exit status is 1 when any file failed.\n"
    "With --dry-run the changes are printed and no time is set.\n";

// Milliseconds are not printed, so two times within the same second read alike in the messages.
std::string timeText(const CliFileTime& t) {
  const CalendarTime c = CalendarFromUnixSeconds(t.seconds);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
  return text;
}

// Accepts a whole decimal number in the 32-bit range and leaves *value alone when it returns
// false. Eleven characters are the length of -2147483648; the limit also keeps strtoll far from
// its own overflow, so the range check below sees the true value.
bool parseSigned(const std::string& text, int* value) {
  char* end = nullptr;
  if (text.empty() || text.size() > 11) return false;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // Text left after the digits, as in "3x", is refused here. So is a lone "-": strtoll converts
  // nothing and leaves end at the start of the text.
  if (*end != 0 || v < -2147483647LL - 1 || v > 2147483647LL) return false;
  *value = static_cast<int>(v);
  return true;
}

// "YYYY<d>MM<d>DD hh:mm:ss" with date separator `d`: a calendar time a file time can hold.
bool parseCalendar(const std::string& text, char d, CalendarTime* t) {
  if (text.size() != 19) return false;
  // In the pattern 0 stands for any digit, - for the separator d, and the space and colons for
  // themselves. With d = ':' the text "2004:07:15 10:20:30" fits, with d = '-' it does not.
  const char pattern[] = "0000-00-00 00:00:00";
  for (size_t i = 0; i < 19; ++i) {
    const char want = pattern[i] == '-' ? d : pattern[i];
    if (want == '0' ? (text[i] < '0' || text[i] > '9') : text[i] != want) return false;
  }
  // Every position read here was checked to be a digit above, so atoi has no sign, space or
  // failure to deal with.
  auto number = [&](size_t at, size_t n) { return std::atoi(text.substr(at, n).c_str()); };
  const int y = number(0, 4), mo = number(5, 2), day = number(8, 2), h = number(11, 2), mi = number(14, 2),
            s = number(17, 2);
  // The order matters: the month is known to be 1 to 12 before DaysInMonth is asked about it.
  // 2023-02-29 fails on the day, and a leap second (60) is refused. Four digits end at 9999, so no
  // upper limit for the year is needed.
  if (y < EarliestFileTimeYear || mo < 1 || mo > 12 || day < 1 || day > DaysInMonth(mo, y) || h > 23 || mi > 59 ||
      s > 59) {
    return false;
  }
  *t = CalendarTime{static_cast<uint16_t>(y), static_cast<uint16_t>(mo), 0, static_cast<uint16_t>(day),
                    static_cast<uint16_t>(h), static_cast<uint16_t>(mi), static_cast<uint16_t>(s), 0};
  return true;
}

// The EXIF date of original of a photograph as text; "" when it has none.
std::string dateOfOriginal(const std::string& path) {
  enum : uint8_t { NameDateTimeOriginal = 31 };
  JpegFile* file = createJpegFile();
  if (!file) return "";
  std::string found;
  if (loadJpegFile(file, path.c_str(), true, false)) {
    // The null test covers a file without a table of EXIF rows. The loop does not stop at a match,
    // so with several matching rows the last one counts.
    for (const PropertyRow* row = file->rows[RowListExif]; row && row < file->rows[RowListExif] + file->rowCount[RowListExif]; ++row) {
      if (!row->name && row->nameId == NameDateTimeOriginal) found = row->value;
    }
  }
  // The text was copied into found, so it outlives the rows freed here. A file that could not be
  // loaded also ends here with "", and changeOne reports it like one without the date.
  destroyJpegFile(file);
  return found;
}

// Milliseconds a time read back may differ from the one set: the coarsest file system of photographs
// (FAT, the camera cards' file system) keeps 2 seconds.
enum : int64_t { FileTimeResolutionMs = 2000 };

// Milliseconds count forward before 1970 too: seconds -1 with 500 milliseconds gives -500.
int64_t millisecondsOf(const CliFileTime& t) { return t.seconds * 1000 + t.milliseconds; }

// Sets the time and reads it back: a file system that cannot hold the time (one outside its range,
// as 1850 on ext4) stores another one, which is a failure that names both; the file then gets its
// old time back. False after the message. `dryRun`: the change printed, not made.
bool writeTime(const std::string& path, const CliFileTime& old, const CliFileTime& time, bool dryRun) {
  std::string why;
  // A dry run leaves before the first write, so it cannot tell whether the file system would hold
  // the new time.
  if (dryRun) {
    std::printf("%s: %s -> %s UTC\n", path.c_str(), timeText(old).c_str(), timeText(time).c_str());
    return true;
  }
  if (!cliWriteModificationTime(path, time, &why)) {
    cliFail(path + ": cannot set the time: " + why);
    return false;
  }
  CliFileTime stored;
  if (!cliReadModificationTime(path, &stored, &why)) {
    cliFail(path + ": the time set cannot be read back: " + why);
    return false;
  }
  // Stored minus wanted, so a file system that rounds down gives a negative value: 10:00:01 kept
  // as 10:00:00 is -1000 and passes. Exactly 2000 either way still passes.
  const int64_t difference = millisecondsOf(stored) - millisecondsOf(time);
  if (difference > FileTimeResolutionMs || difference < -FileTimeResolutionMs) {
    cliWriteModificationTime(path, old, &why);
    cliFail(path + ": the file system cannot hold " + timeText(time) + " UTC (it stored " + timeText(stored) +
            " UTC); the file keeps its time");
    return false;
  }
  std::printf("%s: %s -> %s UTC\n", path.c_str(), timeText(old).c_str(), timeText(time).c_str());
  return true;
}

// One file; false (after a message) when it keeps its time. `dryRun`: the change printed, not made.
bool changeOne(const std::string& mode, const std::string& path, const CliFileTime& given, const int* offsets,
               bool dryRun) {
  const std::string refusal = notRegularFileMessage(path);  // only files are timed
  if (!refusal.empty()) {
    cliFail(refusal + "; it keeps its time");
    return false;
  }
  // The old time is needed in every mode: shift counts from it, the printed line shows it, and
  // writeTime puts it back when the new one does not hold.
  CliFileTime old;
  std::string why;
  if (!cliReadModificationTime(path, &old, &why)) {
    cliFail(path + ": " + why);
    return false;
  }
  // For now and set the given time is final. For shift and exif it is only {0, 0}, and their
  // branches below must fill both seconds and milliseconds.
  CliFileTime time = given;
  if (mode == "shift") {
    // The stored time is taken apart and put together again in universal time; no time zone enters
    // into a shift.
    CalendarTime c = CalendarFromUnixSeconds(old.seconds);
    if (!AddToCalendarTime(&c, offsets[0], offsets[1], offsets[2], offsets[3], offsets[4], offsets[5])) {
      cliFail(path + ": the shifted time would lie outside the years 1601 to 30827; the file keeps its time");
      return false;
    }
    // The calendar steps work on whole seconds, so the fraction of the old time is carried over
    // unchanged.
    time = CliFileTime{CalendarToUnixSeconds(c), old.milliseconds};
  } else if (mode == "exif") {
    const std::string original = dateOfOriginal(path);
    CalendarTime c;
    if (original.empty()) {
      cliFail(path + ": no EXIF date of original; the file keeps its time");
      return false;
    }
    // EXIF writes its dates with colons. A camera's unset date "0000:00:00 00:00:00" has the right
    // form but fails on the year, so it ends in the message below and not in a wrong file time.
    if (!parseCalendar(original, ':', &c) || !cliLocalToUniversal(c, &time.seconds)) {
      cliFail(path + ": the EXIF date of original '" + original + "' is not a valid time; the file keeps its time");
      return false;
    }
    time.milliseconds = 0;
  }
  return writeTime(path, old, time, dryRun);
}

// Declared ahead because TimeCommand holds its address while its body uses TimeCommand for the
// help text.
int runTime(const std::vector<std::string>& args);
const CliCommand TimeCommand = {"time", "set, shift or take from EXIF the modification time of files", Usage, runTime};
// Must stay below TimeCommand: objects of one source file are initialised in the order of their
// definition, and this one is handed the command during program start.
CliRegistration registerTime(TimeCommand);

int runTime(const std::vector<std::string>& options) {
  if (cliWantsHelp(options, TimeCommand)) return 0;
  std::vector<std::string> args = options;
  // The flags come out of the copy first, so that the operation is args[0] and the positions
  // counted below hold.
  const bool dryRun = takeFlagOption(&args, "--dry-run");
  const bool recursive = takeRecursiveOption(&args);
  if (args.empty()) return cliFail("time needs now, set, shift or exif and FILEs (see quillmark-cli time --help)", 2);
  const std::string mode = args[0];
  // Index of the first target: 1 after now and exif, 2 after set and its time, 7 after shift and
  // its six numbers.
  size_t first = 1;
  CliFileTime given = {0, 0};
  int offsets[6] = {};
  if (mode == "now") {
    // Read once before the loop, so all files of one call get the same time however long the run
    // takes.
    given = cliCurrentTime();
  } else if (mode == "set") {
    CalendarTime local;
    // The size test comes first because args[1] may not exist. A bad time ends the command with
    // status 2 before any file is touched.
    if (args.size() < 2 || !parseCalendar(args[1], '-', &local) || !cliLocalToUniversal(local, &given.seconds)) {
      return cliFail("time set needs a valid local time \"YYYY-MM-DD hh:mm:ss\" from the year 1601 on", 2);
    }
    first = 2;
  } else if (mode == "shift") {
    for (int i = 0; i < 6; ++i) {
      // Eight arguments are the operation, six numbers and at least one target, so a shift without
      // a FILE already stops here.
      if (args.size() < 8 || !parseSigned(args[1 + i], &offsets[i])) {
        return cliFail("time shift needs six whole numbers: years months days hours minutes seconds", 2);
      }
    }
    first = 7;
  } else if (mode != "exif") {
    return cliFail("unknown time operation '" + mode + "' (now, set, shift or exif)", 2);
  }
  if (args.size() <= first) return cliFail("time " + mode + " needs at least one FILE", 2);
  int failures = 0;
  // Expansion adds its own failures to the same counter, so a target that gave no file can still
  // make the exit status 1.
  const std::vector<std::string> files = expandCliTargets({args.begin() + first, args.end()}, recursive, &failures);
  CliProgress progress;
  beginCliProgress(&progress, stderr, files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    stepCliProgress(&progress, i, files[i]);
    if (!changeOne(mode, files[i], given, offsets, dryRun)) ++failures;
  }
  endCliProgress(&progress);
  return failures ? 1 : 0;
}

}  // namespace
