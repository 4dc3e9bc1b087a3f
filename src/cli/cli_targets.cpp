// Folders given to the file commands of quillmark-cli: the folder's JPEG files, as the window's
// file list picks them, in name order, and with -r depth first through its sub-folders.
#include "cli/cli_targets.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

#include "batch/batch_text.h"
#include "cli/cli.h"
#include "cli/cli_console.h"
#include "cli/cli_messages.h"
#include "cli/cli_outputs.h"

namespace {
#ifdef _WIN32
const char Separator = '\\';
#else
const char Separator = '/';
#endif

// Only the last dot counts: "a.jpg.txt" is no JPEG name, and neither is ".jpg", whose dot is its
// first character.
bool isJpegName(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string extension = name.substr(dot);
  return CompareListTexts(extension.c_str(), ".jpg") == 0 || CompareListTexts(extension.c_str(), ".jpeg") == 0;
}

bool inNameOrder(const std::string& a, const std::string& b) { return CompareListTexts(a.c_str(), b.c_str()) < 0; }

// Appends a folder's own files before those of its sub-folders: b.jpg and c/d.jpg in "a" come out
// as a/b.jpg, then a/c/d.jpg. An unreadable folder is reported and counted, and the walk goes on
// with its siblings.
void addFolder(const std::string& folder, bool recursive, std::vector<std::string>* out, int* failures) {
  std::vector<CliFolderEntry> entries;
  std::string why;
  if (!cliListFolder(folder, &entries, &why)) {
    cliFail(folderFailureMessage(folder, why));
    ++*failures;
    return;
  }
  // The empty test must come first, as back() needs a character. '/' is tested by itself because
  // Windows accepts it beside its own separator; "photos/" thus gives "photos/a.jpg" without a
  // doubled one.
  const bool separated = !folder.empty() && (folder.back() == '/' || folder.back() == Separator);
  const std::string prefix = separated ? folder : folder + Separator;
  std::vector<std::string> files, folders;
  for (const CliFolderEntry& e : entries) {
    if (e.isFile && isJpegName(e.name)) files.push_back(e.name);
    else if (e.isFolder && recursive) folders.push_back(e.name);
  }
  std::sort(files.begin(), files.end(), inNameOrder);
  std::sort(folders.begin(), folders.end(), inNameOrder);
  for (const std::string& name : files) out->push_back(prefix + name);
  for (const std::string& name : folders) addFolder(prefix + name, recursive, out, failures);
}
}  // namespace

bool takeRecursiveOption(std::vector<std::string>* args) {
  // Both forms are taken in separate statements: a single || would stop after finding "-r" and
  // leave "--recursive" among the arguments.
  const bool shortForm = takeFlagOption(args, "-r");
  return takeFlagOption(args, "--recursive") || shortForm;
}

std::vector<std::string> expandCliTargets(const std::vector<std::string>& arguments, bool recursive, int* failures) {
  std::vector<std::string> out;
  for (const std::string& argument : arguments) {
    std::error_code ec;
    // "-" stays as it is even if a folder has that name. With `ec` a failed lookup does not throw;
    // the argument is passed on for the command to deal with.
    if (argument != "-" && std::filesystem::is_directory(argument, ec)) addFolder(argument, recursive, &out, failures);
    else out.push_back(argument);
  }
  return out;
}

// Folders are compared as the text before the file name, so "a/" and "./a/" count apart. For a/x,
// b/y, a/z the places are 0, 0, 1 and the counts 2, 1, 2.
std::vector<CliFolderPlace> placesInFolders(const std::vector<char*>& paths) {
  std::map<std::string, int> counts;
  std::vector<std::string> folders;
  std::vector<CliFolderPlace> places;
  for (const char* path : paths) {
    folders.push_back(std::string(path, static_cast<size_t>(FileNamePart(path) - path)));
    places.push_back(CliFolderPlace{counts[folders.back()]++, 0});
  }
  // A second pass is needed because a folder's count is final only after the last path.
  for (size_t i = 0; i < paths.size(); ++i) places[i].count = counts[folders[i]];
  return places;
}

// On success the caller has the file to delete; empty input also succeeds, with an empty file.
std::string copyStandardInput(std::string* why) {
  const std::string path = cliTemporaryFile(why);
  if (path.empty()) return path;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  bool ok = out != nullptr;
  // Must precede the first read, or Windows would translate line ends within the data.
  cliBinaryStream(stdin);
  char buffer[65536];
  for (size_t n; ok && (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) ok = std::fwrite(buffer, 1, n, out) == n;
  // fread returns 0 at the end and on an error alike; only ferror tells them apart.
  ok = ok && !std::ferror(stdin);
  // Closing flushes the last buffered bytes, so a full disk may show only here.
  if (out && std::fclose(out) != 0) ok = false;
  if (ok) return path;
  *why = "standard input could not be copied to " + path;
  std::remove(path.c_str());
  return "";
}
