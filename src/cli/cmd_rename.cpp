// quillmark-cli rename: the batch rename rules of the window over the files named on the command
// line, with the same new names (the same rule functions), planned before any file moves: each
// file renamed in its own folder, never onto an existing file, all of them or none. The rename by
// capture date names the whole set at once, so that photographs of one second are numbered.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "batch/batch_text.h"
#include "batch/date_names.h"
#include "batch/new_name_check.h"
#include "batch/rename_rules.h"
#include "cli/capture_dates.h"
#include "cli/cli.h"
#include "cli/cli_files.h"
#include "cli/cli_messages.h"
#include "cli/cli_outputs.h"
#include "cli/cli_targets.h"
#include "cli/rename_plan.h"

namespace {

// Builds a complete list of moves before the first file changes its name. runRename picks the rule
// and expands the targets, then gets each new path from planDateNames (date) or newPathFor (the
// other rules) and files it under the moves of the plan or under the names that stay.
// findRenameClashes gets both lists, and a single clash ends the run before carryOutRenames. A
// file that cannot get a name is reported and counted, while the others go on.
const char Usage[] =
    "usage: quillmark-cli rename [--dry-run] [-r] RULE FILE|FOLDER...\n\n"
    "Renames every FILE in its own folder by one rule, as the \"Name\" tab of the window does:\n"
    "  lower          the extension (from the last dot of the name) in lower case\n"
    "  upper          the extension in upper case\n"
    "  number N       the files sorted by path, ignoring letter case, become N, N+1, ... with at\n"
    "                 least 3 digits (4 from 1000 files, 5 from 10000) and keep their extension\n"
    "  prefix TEXT    TEXT in front of the name\n"
    "  suffix TEXT    TEXT between the name and its extension\n"
    "  strip-first N  the first N characters of the name (before the extension) removed\n"
    "  strip-last N   the last N characters of the name removed\n"
    "  date FORMAT    the name made by FORMAT from the moment the photograph was taken: its EXIF\n"
    "                 DateTimeOriginal, else DateTimeDigitized (a blank or all-zero date counts as\n"
    "                 none), else the file's modification time in local time, which its line then\n"
    "                 names; the extension stays as it was. In FORMAT, %Ny %Nm %Nd %Nh %Ni %Ns write\n"
    "                 the year, month, day, hour, minute and second with at least N digits, %f the\n"
    "                 old name without its extension, letters in either case; other characters\n"
    "                 are copied. Photographs of one name (one second) get -1, -2, ... before the\n"
    "                 extension in the order of their old names, the first keeps the bare name; a\n"
    "                 name that a file outside the FILEs has is passed over, never replaced.\n"
    "                 Example: date %4y-%2m-%2d_%2h%2i%2s gives 2005-06-01_140507.jpg\n"
    "N is a whole number from 0 to 4294967295. A new name must be a file name in the file's own\n"
    "folder: one with \\ or /, < > : \" | ? * or a control character, a device name (CON, PRN,\n"
    "AUX, NUL, COM1-9, LPT1-9) or a dot or space at its end is refused and the file keeps its\n"
    "name. A FOLDER stands for its .jpg and .jpeg files, and with -r (--recursive) for those of\n"
    "the folders below it too; a folder itself keeps its name, and number counts in each folder\n"
    "apart. A pipe or a device given as a FILE is refused and keeps its name.\n\n"
    "Every new name is made before any file moves. When two files would get the same name, or\n"
    "a new name is that of an existing file outside the files that move, no file is renamed:\n"
    "the clashes are listed and the exit status is 1. Files that trade names (renumbering, a\n"
    "change of letter case) pass through temporary names beside them, so that at the end each\n"
    "has its new name; when a rename fails part way, the names already changed are put back.\n"
    "Each change is printed as \"old -> new\"; the exit status is 1 when any file failed.\n\n"
    "  --dry-run   print the changes and clashes, rename nothing\n";

// The end of the line of a file named by its modification time, having no EXIF date.
const char FileTimeNote[] = " (no EXIF date: named by its modification time)";

// takesValue decides where the FILEs begin: in "prefix a b.jpg" the value is a and the first FILE
// has index 2, in "lower b.jpg" it has index 1.
struct RenameRule {
  const char* name;
  bool takesValue;
};
// These names are compared again as text in newPathFor and runRename. newPathFor treats a rule it
// does not recognise as number, so a new rule needs its own branch there too.
const RenameRule Rules[] = {{"lower", false},      {"upper", false},      {"number", true}, {"prefix", true},
                            {"suffix", true},      {"strip-first", true}, {"strip-last", true},
                            {"date", true}};

// Only digits pass, since strtoull by itself would also take leading blanks and a sign and would
// wrap "-1" to a huge value. Ten digits always fit unsigned long long, so the range test is exact:
// 4294967295 passes and 4294967296 is refused. On false *value is left as it was.
bool parseCount(const std::string& text, unsigned* value) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  if (v > 4294967295ULL) return false;
  *value = static_cast<unsigned>(v);
  return true;
}

// The new path of `path` by the rule; null when memory runs out or (number) the name cannot be
// made, with the reason in `why`.
char* newPathFor(const std::string& rule, const std::string& value, unsigned count, char* path, int index, int total,
                 std::string* why) {
  // The caller frees the returned text with FreeAndClear. The case, affix and strip rules never
  // set `why`, so for them the reason shown is the one the caller put there beforehand. The date
  // rule does not come here.
  if (rule == "lower" || rule == "upper") return ExtensionCaseName(path, rule == "lower");
  if (rule == "prefix") return AffixedName(path, value.c_str(), nullptr);
  if (rule == "suffix") return AffixedName(path, nullptr, value.c_str());
  if (rule == "strip-first") return StrippedName(path, count, 0);
  if (rule == "strip-last") return StrippedName(path, 0, count);
  // number: the folder part of the path (with its separator) in front of the new name.
  char* name = nullptr;
  switch (RenumberedName("", path, count, index, total, &name)) {
    case RenumberMade: break;
    case RenumberNumberTooLarge: *why = "the number would be larger than 2147483647"; return nullptr;
    case RenumberNameTooLong: *why = "the new name would be longer than 15 characters"; return nullptr;
    case RenumberNoMemory: *why = "out of memory"; return nullptr;
  }
  // For "pics/a.jpg" the name part starts at offset 5, so the folder is "pics/"; for a bare
  // "a.jpg" the offset is 0 and the folder is empty.
  const std::string folder(path, static_cast<size_t>(FileNamePart(path) - path));
  char* full = DuplicateText((folder + name).c_str());
  // Freed before the null test, so that it is released whether or not the copy succeeded.
  FreeAndClear(&name);
  if (!full) *why = "out of memory";
  return full;
}

// symlink_status does not follow links, so a link whose target is missing still counts as a name
// in use. The unused first parameter is the context that planDateNames passes as null.
bool pathExists(void*, const char* path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// The rename by capture date: every FILE's date first, then the names of the whole set.
struct DatePlan {
  // Only files with a time get an entry here, and `sources` grows in step with it. For three FILEs
  // of which the second has no time, `target` is 0, -1, 1.
  std::vector<DateNameTarget> targets;
  std::vector<int> target;                 // per FILE: its index in `targets`, -1 when it has no time
  std::vector<CaptureDateSource> sources;  // per target
};

DatePlan planDateNames(const std::string& format, const std::vector<char*>& paths) {
  DatePlan plan;
  for (char* path : paths) {
    CalendarTime time;
    // A path that is not a regular file is never opened for its date, as reading a pipe could
    // block. It counts as having no time here, and runRename refuses it later with its own
    // message.
    const CaptureDateSource source =
        notRegularFileMessage(path).empty() ? cliCaptureDate(path, &time) : CaptureDateNone;
    plan.target.push_back(source == CaptureDateNone ? -1 : static_cast<int>(plan.targets.size()));
    if (source == CaptureDateNone) continue;
    plan.targets.push_back(DateNameTarget{path, time, "", DateNameMade});
    plan.sources.push_back(source);
  }
  // Called once, after the loop, because numbering photographs of the same second needs the whole
  // set. The names and results that runRename reads are those left in `targets` after this call.
  PlanDateNames(format.c_str(), plan.targets.data(), static_cast<int>(plan.targets.size()), pathExists, nullptr);
  return plan;
}

// Why FILE `i` has no planned name (DateNameMade when it has one).
DateNameResult dateResult(const DatePlan& plan, size_t i) {
  // The sign is tested first, since -1 must not be used as an index.
  return plan.target[i] < 0 ? DateNameNoTime : plan.targets[plan.target[i]].result;
}

int runRename(const std::vector<std::string>& args);
const CliCommand RenameCommand = {"rename", "rename files by the window's batch rules", Usage, runRename};
CliRegistration registerRename(RenameCommand);

int runRename(const std::vector<std::string>& options) {
  if (cliWantsHelp(options, RenameCommand)) return 0;
  std::vector<std::string> args = options;
  // Both options are taken out of the copy before args[0] is read as the rule, so they may stand
  // in front of it.
  const bool dryRun = takeFlagOption(&args, "--dry-run");
  const bool recursive = takeRecursiveOption(&args);
  if (args.empty()) return cliFail("rename needs a RULE and FILEs (see quillmark-cli rename --help)", 2);
  const RenameRule* rule = nullptr;
  for (const RenameRule& r : Rules) {
    if (args[0] == r.name) rule = &r;
  }
  if (!rule) return cliFail("unknown rule '" + args[0] + "' (see quillmark-cli rename --help)", 2);
  const size_t first = rule->takesValue ? 2 : 1;
  if (args.size() <= first) return cliFail(std::string("rename ") + rule->name + " needs " +
                                           (rule->takesValue ? "a value and " : "") + "at least one FILE", 2);
  const std::string value = rule->takesValue ? args[1] : "";
  unsigned count = 0;
  const bool counted = args[0] == "number" || args[0] == "strip-first" || args[0] == "strip-last";
  // Checked before any folder is expanded. The values of prefix, suffix and date are text and skip
  // this test.
  if (counted && !parseCount(value, &count)) {
    return cliFail("'" + value + "' is not a whole number from 0 to 4294967295", 2);
  }
  int failures = 0;
  const std::vector<std::string> targets = expandCliTargets({args.begin() + first, args.end()}, recursive, &failures);
  std::vector<char*> paths;
  // The pointers borrow the text of `targets`, which must therefore stay unchanged and alive until
  // the end of the function.
  for (const std::string& target : targets) paths.push_back(const_cast<char*>(target.c_str()));
  // The sort must come before placesInFolders, because a file's place in this order gives its
  // number. It reorders the pointers, not `targets`.
  if (args[0] == "number") SortForRenumbering(paths.data(), static_cast<int>(paths.size()));
  const bool byDate = args[0] == "date";
  const DatePlan dates = byDate ? planDateNames(value, paths) : DatePlan();
  std::set<std::string> fromFileTime;  // new paths made from the file's time
  // From here on `paths`, `places` and dates.target share the index i, so the order of `paths`
  // must not change any more.
  const std::vector<CliFolderPlace> places = placesInFolders(paths);  // numbers count per folder
  // The plan: every new name first. A file whose name cannot be made keeps it (and is reported).
  RenamePlan plan;
  std::vector<std::string> keeping;
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string refusal = notRegularFileMessage(paths[i]);  // only files are renamed
    if (!refusal.empty()) {
      cliFail(refusal + "; it keeps its name");
      ++failures;
      continue;
    }
    // Set in advance for the calls that report failure by a null pointer alone, such as
    // DuplicateText below.
    std::string why = "out of memory";
    CliFileIdentity identity;
    if (!cliFileIdentity(paths[i], &identity, &why)) {
      cliFail(std::string(paths[i]) + ": " + why);
      ++failures;
      continue;
    }
    // Must come before the lookup of the new path: a file without a time has index -1 in
    // dates.target.
    if (byDate && dateResult(dates, i) != DateNameMade) {
      cliFail(dateNameFailureMessage(paths[i], dateResult(dates, i)));
      ++failures;
      keeping.push_back(paths[i]);
      continue;
    }
    char* newPath = byDate ? DuplicateText(dates.targets[dates.target[i]].newPath.c_str())
                           : newPathFor(args[0], value, count, paths[i], places[i].index, places[i].count, &why);
    // byDate is tested first because `dates` is empty for the other rules.
    const bool fileTime = byDate && dates.sources[dates.target[i]] == CaptureDateFileTime;
    if (!newPath) {
      cliFail(std::string(paths[i]) + ": " + why + "; the file keeps its name");
      ++failures;
      keeping.push_back(paths[i]);
    } else if (!NewNameStaysInFolder(paths[i], newPath)) {
      // A prefix such as "x/" would turn a.jpg into x/a.jpg, a move to another folder, and ends
      // here.
      cliFail(newNameRefusalMessage(paths[i], newPath));
      ++failures;
      keeping.push_back(paths[i]);
    } else if (std::string(newPath) == paths[i]) {
      std::printf("%s: unchanged%s\n", paths[i], fileTime ? FileTimeNote : "");
      // Not a failure, but the name stays occupied: with lower, a.jpg keeps its name, and a.JPG
      // beside it, which would become a.jpg, has to show up as a clash.
      keeping.push_back(paths[i]);
    } else {
      plan.moves.push_back(RenameMove{paths[i], newPath});
      if (fileTime) fromFileTime.insert(newPath);
    }
    // Reached on each path that got as far as making a name; the move and the set hold their own
    // copies of the text.
    FreeAndClear(&newPath);
  }
  findRenameClashes(&plan, keeping);
  // Tested for a dry run as well, so that it gives the same refusal and status as a real run.
  if (!plan.clashes.empty()) {
    for (const std::string& clash : plan.clashes) cliFail(clash);
    return cliFail("no file was renamed: the new names clash");
  }
  std::string failure;
  // With --dry-run the first test keeps carryOutRenames from being called. On failure the function
  // returns before the loop below, so no "old -> new" line is printed for names that did not last.
  if (!dryRun && !carryOutRenames(plan, &failure)) return cliFail(failure);
  // Looking up the note by the new path is unambiguous, because after the clash check no two moves
  // share one.
  for (const RenameMove& m : plan.moves)
    std::printf("%s -> %s%s\n", m.from.c_str(), m.to.c_str(), fromFileTime.count(m.to) ? FileTimeNote : "");
  // Files refused along the way, or trouble in expanding the targets, give 1 even though the
  // planned renames succeeded.
  return failures ? 1 : 0;
}

}  // namespace
