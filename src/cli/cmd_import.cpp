// quillmark-cli import: the automatic download of the window for a card mounted as a folder. The
// same scan order, dated folder name and copy rules; existing files are never replaced.
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "batch/download_plan.h"
#include "batch/download_rules.h"
#include "batch/same_file_bytes.h"
#include "cli/capture_dates.h"
#include "cli/cli.h"
#include "cli/cli_files.h"
#include "cli/cli_outputs.h"
#include "resources/text_ids.h"
#include "uikit/texts.h"

namespace {
namespace fs = std::filesystem;

const char Usage[] =
    "usage: quillmark-cli import [--dry-run] [--per-day] [--keep-both] CARD_FOLDER DESTINATION_FOLDER\n"
    "                            [--format FORMAT]\n\n"
    "Copies every JPEG file found anywhere under CARD_FOLDER (each folder's .jpg files, then its\n"
    ".jpeg files, in name order, then its sub-folders) into one new sub-folder of\n"
    "DESTINATION_FOLDER named after the local date of the modification time of the first file\n"
    "found (the time zone's offset on that date: a photograph taken at 00:30 is of that day).\n"
    "FORMAT makes the name (default %4y-%2m-%2d): %Ny, %Nm and %Nd write the year, month\n"
    "and day with at least N digits; other characters are copied, a separator makes nested folders.\n"
    "A name that is not a folder inside DESTINATION_FOLDER (an absolute path, a drive, a . or ..\n"
    "part, one of < > : \" | ? *) is refused with exit status 2 before anything is made. The card\n"
    "is only read, copies keep the modification time, and an existing file is never replaced: a\n"
    "file of the same name with the same bytes counts as already there and is skipped, one with\n"
    "other bytes is a failed copy. Each copy is printed; the exit status is 1 when any copy\n"
    "failed, so a second import of the same card succeeds with every photograph already there.\n\n"
    "  --per-day    each photograph goes into the sub-folder of its own day: the date it was taken\n"
    "               (EXIF DateTimeOriginal, else DateTimeDigitized), else the local date of its\n"
    "               modification time\n"
    "  --keep-both  a photograph whose name a file of other bytes already has (two camera folders'\n"
    "               IMG_0001.JPG) is copied as IMG_0001-1.JPG (or -2, ...) instead of failing\n"
    "  --dry-run    print the copies; nothing is made, no folder either\n";

#ifdef _WIN32
const char Separator = '\\';
#else
const char Separator = '/';
#endif

// The card as the scan sees it: each folder's entries in name order (the order of NTFS), so
// that a download is the same on every file system. Symbolic links to folders are not followed.
void listEntries(void*, const char* folder, const char* pattern, void (*visit)(void*, const char*, bool),
                 void* scan) {
  std::vector<std::pair<std::string, bool>> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!MatchesScanPattern(name.c_str(), pattern)) continue;
    std::error_code typeError;
    entries.emplace_back(name, it->symlink_status(typeError).type() == fs::file_type::directory);
  }
  std::sort(entries.begin(), entries.end());
  for (const auto& e : entries) visit(scan, e.first.c_str(), e.second);
}
void showFolder(void*, const char*) {}
void addImage(void* user, const char* path) { static_cast<std::vector<std::string>*>(user)->push_back(path); }
bool neverCancelled(void*) { return false; }

// The text of `id`; `english` where the program has no string table (the Windows build of
// this tool carries no resources).
std::string textOr(TextId id, const char* english) {
  const std::string text = LoadText(id);
  return text.empty() ? english : text;
}

bool isDirectory(void*, const char* path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}
bool createDirectory(void*, const char* path) {
  std::error_code ec;
  return fs::create_directory(path, ec) && !ec;
}

// Opens the new file `path` for binary writing, failing (EEXIST) when any file of that name is there.
std::FILE* createNewFile(const std::string& path) {
#ifdef _WIN32
  const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "wb");
  if (!file) close(fd);
  return file;
}

enum CopyResult { CopyMade, CopyAlreadyThere, CopyFailed };

// Copies `source` to the new file `destination` with the source's modification time. Never
// replaces a file: an existing one with the same bytes is already there, another is a failure;
// a partial copy (a full disk, a read error) is removed again. The reason of a failure is the
// system's error of the very call that failed ("No space left on device").
CopyResult copyNew(const std::string& source, const std::string& destination, std::string* reason) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(destination, ec))) {
    if (SameFileBytes(source.c_str(), destination.c_str())) return CopyAlreadyThere;
    *reason = destination + " exists";
    return CopyFailed;
  }
  std::FILE* in = std::fopen(source.c_str(), "rb");
  if (!in) {
    *reason = std::strerror(errno);
    return CopyFailed;
  }
  std::FILE* out = createNewFile(destination);
  if (!out) {
    const int error = errno;
    std::fclose(in);
    *reason = error == EEXIST ? destination + " exists" : std::strerror(error);
    return CopyFailed;
  }
  static char buffer[1 << 18];
  int error = 0;
  for (;;) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, in);
    if (got < sizeof buffer && std::ferror(in)) error = errno ? errno : EIO;
    if (!error && got > 0 && std::fwrite(buffer, 1, got, out) != got) error = errno ? errno : EIO;
    if (error || got < sizeof buffer) break;
  }
  std::fclose(in);
  if (std::fflush(out) != 0 && !error) error = errno ? errno : EIO;
  if (std::fclose(out) != 0 && !error) error = errno ? errno : EIO;
  if (!error) {
    fs::last_write_time(destination, fs::last_write_time(source, ec), ec);
    if (!ec) return CopyMade;
    *reason = ec.message();
  } else {
    *reason = std::strerror(error);
  }
  std::error_code ignored;
  fs::remove(destination, ignored);  // made by this copy (exclusively): never a file that was there
  return CopyFailed;
}

int runImport(const std::vector<std::string>& args);
const CliCommand Command = {"import", "copy the JPEG files of a camera card into a dated folder", Usage, runImport};
CliRegistration registerImport(Command);

// The sub-folder of each image, checked before anything is made: the first image's local file
// date for all of them, or with `perDay` each image's own capture date. False after the message
// (exit status in *status).
bool targetFolders(const std::vector<std::string>& images, const std::string& format, const std::string& destination,
                   bool perDay, std::vector<std::string>* targets, int* status) {
  CalendarTime first;
  if (!perDay && !cliLocalModificationTime(images[0].c_str(), &first)) {
    *status = cliFail(images[0] + ": cannot read its time");
    return false;
  }
  for (const std::string& image : images) {
    CalendarTime date = first;
    if (perDay && cliCaptureDate(image.c_str(), &date) == CaptureDateNone) {
      *status = cliFail(image + ": cannot read its time; nothing copied");
      return false;
    }
    char name[DownloadNameLimit + 1];
    FormatDateName(format.c_str(), date.year, date.month, date.day, name, DownloadNameLimit);
    if (!IsSubfolderNameInside(name)) {
      *status = cliFail(std::string("--format \"") + format + "\" gives \"" + name + "\": " +
                            textOr(TextSubfolderOutside, "the sub-folder would not be inside DESTINATION_FOLDER"),
                        2);
      return false;
    }
    char target[DownloadScanPathSize];
    if (!DownloadTargetPath(destination.c_str(), name, Separator, target, sizeof target)) {
      *status = cliFail(destination + ": the download folder's path would be longer than 259 characters");
      return false;
    }
    if (!perDay) {
      targets->assign(images.size(), target);
      break;
    }
    targets->push_back(target);
  }
  return true;
}

bool pathExists(void*, const char* path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

int runImport(const std::vector<std::string>& options) {
  if (cliWantsHelp(options, Command)) return 0;
  std::vector<std::string> args = options;
  const bool dryRun = takeFlagOption(&args, "--dry-run");
  const bool perDay = takeFlagOption(&args, "--per-day");
  const bool keepBoth = takeFlagOption(&args, "--keep-both");
  std::string format = "%4y-%2m-%2d";
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--format" && i + 1 < args.size()) {
      format = args[++i];
    } else {
      rest.push_back(args[i]);
    }
  }
  if (rest.size() != 2)
    return cliFail("import needs CARD_FOLDER and DESTINATION_FOLDER (see quillmark-cli import --help)", 2);
  const std::string& card = rest[0];
  std::error_code ec;
  if (!fs::is_directory(card, ec)) return cliFail(card + ": not a folder");

  std::vector<std::string> images;
  const ImageScanAccess scan = {Separator, listEntries, showFolder, addImage, neverCancelled, &images};
  ScanImageFolders(scan, card.c_str());
  if (images.empty()) {
    std::printf("no JPEG files in %s\n", card.c_str());
    return 0;
  }
  std::vector<std::string> targets;
  int status = 0;
  if (!targetFolders(images, format, rest[1], perDay, &targets, &status)) return status;
  // Every copy's path is checked before anything is made, so that a too long one copies nothing.
  std::vector<DownloadCopy> copies;
  for (size_t i = 0; i < images.size(); ++i) {
    char copy[DownloadScanPathSize];
    const std::string fileName = fs::path(images[i]).filename().string();
    if (!DownloadCopyPath(targets[i].c_str(), fileName.c_str(), Separator, copy, sizeof copy))
      return cliFail(images[i] + ": its copy's path would be longer than 259 characters; nothing copied");
    copies.push_back(DownloadCopy{images[i], copy, DownloadCopyNew});
  }
  PlanDownloadCopies(&copies, keepBoth, pathExists, nullptr);
  for (const DownloadCopy& c : copies) {
    if (c.destination.size() > DownloadPathLimit)  // a numbered name of a path at the limit
      return cliFail(c.source + ": its copy's path would be longer than 259 characters; nothing copied");
  }
  const DirectoryAccess folders = {Separator, isDirectory, createDirectory, nullptr};
  std::set<std::string> made;
  for (const std::string& target : targets) {
    if (dryRun || !made.insert(target).second) continue;
    if (MakeDirectoryPath(target.c_str(), folders) == 0)
      return cliFail(target + ": " + textOr(TextCannotCreateDirectory, "Cannot create directory"));
  }

  int failed = 0, alreadyThere = 0;
  for (const DownloadCopy& c : copies) {
    std::string reason = c.destination + " exists";
    CopyResult result = c.kind == DownloadCopyAlreadyThere ? CopyAlreadyThere : CopyFailed;
    if (c.kind == DownloadCopyNew) result = dryRun ? CopyMade : copyNew(c.source, c.destination, &reason);
    if (result == CopyMade) {
      std::printf("%s -> %s\n", c.source.c_str(), c.destination.c_str());
    } else if (result == CopyAlreadyThere) {
      std::printf("%s: already there as %s\n", c.source.c_str(), c.destination.c_str());
      ++alreadyThere;
    } else {
      std::fprintf(stderr, "quillmark-cli: %s: %s (%s)\n", c.source.c_str(),
                   textOr(TextCannotWrite, "Cannot write file").c_str(), reason.c_str());
      ++failed;
    }
  }
  const int count = static_cast<int>(images.size());
  std::printf("%d %s, %d already there", count - failed - alreadyThere, dryRun ? "to copy" : "copied", alreadyThere);
  if (failed) std::printf(", %d failed", failed);
  std::printf(" of %d into %s%s%s\n", count, perDay ? rest[1].c_str() : targets.front().c_str(),
              perDay ? " (a folder for each day)" : "", dryRun ? " (dry run: nothing made)" : "");
  return failed ? 1 : 0;
}
}  // namespace
