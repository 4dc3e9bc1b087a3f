// The command line's system part on Linux beside cli_files: texts are UTF-8 bytes already (a
// name that is not is read as Windows-1252), streams carry bytes unchanged, isatty, readdir with
// lstat and stat, mkstemp in TMPDIR (else /tmp).
#include "cli/cli_console.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/info_charset.h"
#include "xml/xml_utf8.h"

std::string cliSystemToUtf8(const std::string& text) {
  return xmlIsUtf8(text.c_str()) ? text : ansiToUtf8(text.c_str(), 1252);
}

void cliBinaryStream(std::FILE*) {}

bool cliIsTerminal(std::FILE* stream) { return stream && isatty(fileno(stream)) == 1; }

bool cliListFolder(const std::string& folder, std::vector<CliFolderEntry>* entries, std::string* why) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    *why = std::strerror(errno);
    return false;
  }
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat own, target;
    const std::string path = prefix + name;
    if (lstat(path.c_str(), &own) != 0) continue;  // gone since it was listed
    const bool resolved = stat(path.c_str(), &target) == 0;
    entries->push_back(CliFolderEntry{name, S_ISDIR(own.st_mode), resolved && S_ISREG(target.st_mode)});
  }
  closedir(dir);
  return true;
}

std::string cliTemporaryFile(std::string* why) {
  const char* folder = std::getenv("TMPDIR");
  std::string path = std::string(folder && *folder ? folder : "/tmp") + "/quillmark-cli-XXXXXX";
  const int fd = mkstemp(&path[0]);
  if (fd < 0) {
    *why = std::strerror(errno);
    return "";
  }
  close(fd);
  return path;
}
