// Fixtures of the uninstaller tests: files, folders and registry trees made and inspected by
// path, the marks left by the test COM server, and paths of the programs under test.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// A Unix path of the build (from a compile definition) as this program opens it (drive Z:).
std::string hostPath(std::string unixPath);

bool makeFile(const std::string& path, const std::string& content = "x");
bool makeFolders(const std::string& path);  // with all its parents
bool exists(const std::string& path);        // file or folder
bool copyFile(const std::string& from, const std::string& to);
// Writes `lines` as "install.log" (CR LF endings) into `folder`.
bool writeInstallLog(const std::string& folder, const std::vector<std::string>& lines);

// Registry trees in the notation "A\B" (a key) and "A\B@name" (value `name` of key A\B; "@name"
// is a value of the base key itself), all below root\base.
bool makeRegistry(HKEY root, const std::string& base, const std::vector<std::string>& entries);
bool registryHas(HKEY root, const std::string& base, const std::string& entry);
void deleteRegistryTree(HKEY root, const std::string& key);

// The lines of the mark file of the test COM server: "path|progress position|OK enabled".
std::vector<std::string> readMarks(const std::string& markFile);

// A file standing for the uninstaller's own, `dir`\app\qmclear.exe, made with its folder; its
// path, "" when it cannot be made.
std::string makeUninstallerFile(const std::string& dir);

// A file kept open without delete sharing, so that deleting it fails until it is released.
struct HeldFile {
  explicit HeldFile(const std::string& path);
  ~HeldFile();
  void release();
  HANDLE handle;
};
