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
#include <map>
#include <string>
#include <system_error>
#include <vector>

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
    "usage: quillmark-cli import [--dry-run] CARD_FOLDER DESTINATION_FOLDER [--format FORMAT]\n\n"
    "Copies every JPEG file found anywhere under CARD_FOLDER (each folder's .jpg files, then its\n"
    ".jpeg files, in name order, then its sub-folders) into one new sub-folder of\n"
    "DESTINATION_FOLDER named after the local date of the modification time of the first file\n"
    "(the time zone's offset on that date: a photograph taken at 00:30 is of that day)\n"
    "found. FORMAT makes the name (default %4y-%2m-%2d): %Ny, %Nm and %Nd write the year, month\n"
    "and day with at least N digits; other characters are copied, a separator makes nested folders.\n"
    "A name that is not a folder inside DESTINATION_FOLDER (an absolute path, a drive, a . or ..\n"
    "part, one of < > : \" | ? *) is refused with exit status 2 before anything is made. The card\n"
    "is only read, copies keep the modification time, and an existing file is never replaced: a\n"
    "file of the same name with the same bytes counts as already there and is skipped, one with\n"
    "other bytes is a failed copy. Each copy is printed; the exit status is 1 when any copy\n"
    "failed, so a second import of the same card succeeds with every photograph already there.\n"
    "With --dry-run the copies are printed and nothing is made, no folder either.\n";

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
// system's error of the very call that failed ("No space left on device"). `dryRun`: only the
// first two checked.
CopyResult copyNew(const std::string& source, const std::string& destination, bool dryRun, std::string* reason) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(destination, ec))) {
    if (SameFileBytes(source.c_str(), destination.c_str())) return CopyAlreadyThere;
    *reason = destination + " exists";
    return CopyFailed;
  }
  if (dryRun) return CopyMade;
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

int runImport(const std::vector<std::string>& options) {
  if (cliWantsHelp(options, Command)) return 0;
  std::vector<std::string> args = options;
  const bool dryRun = takeFlagOption(&args, "--dry-run");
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
  int year = 0, month = 0, day = 0;
  CalendarTime first;
  if (!cliLocalModificationTime(images[0].c_str(), &first)) return cliFail(images[0] + ": cannot read its time");
  year = first.year;
  month = first.month;
  day = first.day;
  char name[DownloadNameLimit + 1];
  FormatDateName(format.c_str(), year, month, day, name, DownloadNameLimit);
  if (!IsSubfolderNameInside(name))  // checked before anything is made
    return cliFail(std::string("--format \"") + format + "\" gives \"" + name + "\": " +
                       textOr(TextSubfolderOutside, "the sub-folder would not be inside DESTINATION_FOLDER"),
                   2);
  char target[DownloadScanPathSize];
  if (!DownloadTargetPath(rest[1].c_str(), name, Separator, target, sizeof target))
    return cliFail(rest[1] + ": the download folder's path would be longer than 259 characters");
  // Every copy's path is checked before anything is made, so that a too long one copies nothing.
  std::vector<std::string> copies;
  for (const std::string& image : images) {
    char copy[DownloadScanPathSize];
    const std::string fileName = fs::path(image).filename().string();
    if (!DownloadCopyPath(target, fileName.c_str(), Separator, copy, sizeof copy))
      return cliFail(image + ": its copy's path would be longer than 259 characters; nothing copied");
    copies.push_back(copy);
  }
  const DirectoryAccess folders = {Separator, isDirectory, createDirectory, nullptr};
  if (!dryRun && MakeDirectoryPath(target, folders) == 0)
    return cliFail(std::string(target) + ": " + textOr(TextCannotCreateDirectory, "Cannot create directory"));

  int failed = 0, alreadyThere = 0;
  std::map<std::string, std::string> planned;  // dry run: copy -> the image it would be a copy of
  for (size_t i = 0; i < images.size(); ++i) {
    std::string reason;
    CopyResult result = CopyFailed;
    const auto earlier = dryRun ? planned.find(copies[i]) : planned.end();
    if (earlier == planned.end()) {
      result = copyNew(images[i], copies[i], dryRun, &reason);
      if (dryRun && result == CopyMade) planned.emplace(copies[i], images[i]);
    } else if (SameFileBytes(images[i].c_str(), earlier->second.c_str())) {  // as the copy made before it would be
      result = CopyAlreadyThere;
    } else {
      reason = copies[i] + " exists";
    }
    if (result == CopyMade) {
      std::printf("%s -> %s\n", images[i].c_str(), copies[i].c_str());
    } else if (result == CopyAlreadyThere) {
      std::printf("%s: already there as %s\n", images[i].c_str(), copies[i].c_str());
      ++alreadyThere;
    } else {
      std::fprintf(stderr, "quillmark-cli: %s: %s (%s)\n", images[i].c_str(),
                   textOr(TextCannotWrite, "Cannot write file").c_str(), reason.c_str());
      ++failed;
    }
  }
  const int count = static_cast<int>(images.size());
  std::printf("%d %s, %d already there", count - failed - alreadyThere, dryRun ? "to copy" : "copied", alreadyThere);
  if (failed) std::printf(", %d failed", failed);
  std::printf(" of %d into %s%s\n", count, target, dryRun ? " (dry run: nothing made)" : "");
  return failed ? 1 : 0;
}
}  // namespace
