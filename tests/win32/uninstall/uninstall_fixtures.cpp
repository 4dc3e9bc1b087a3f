// The fixture helpers of the uninstaller tests (plain Win32 calls, so that what the tests make
// and check does not depend on the code under test).
#include "uninstall_fixtures.h"

#include <algorithm>
#include <fstream>

// Every slash is turned first, so the test for a leading backslash covers both spellings: "/tmp/a"
// becomes "Z:\tmp\a", "C:/x" becomes "C:\x" without a second drive, and an empty path stays empty.
std::string hostPath(std::string unixPath) {
  std::replace(unixPath.begin(), unixPath.end(), '/', '\\');
  return unixPath.size() && unixPath[0] == '\\' ? "Z:" + unixPath : unixPath;
}

bool makeFile(const std::string& path, const std::string& content) {
  // Binary mode keeps the "\r\n" of writeInstallLog as it is; text mode would write "\r\r\n". An
  // existing file is replaced.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  return static_cast<bool>(out);
}

bool makeFolders(const std::string& path) {
  if (path.empty() || exists(path)) return true;
  const size_t slash = path.rfind('\\');
  // Makes the parents first by recursion. The bound stops at the drive: in "Z:\a\b" the slash at 4
  // leads to "Z:\a", whose own slash at 2 ends the descent before "Z:".
  if (slash != std::string::npos && slash > 2 && !makeFolders(path.substr(0, slash))) return false;
  return CreateDirectoryA(path.c_str(), nullptr) != 0;
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool copyFile(const std::string& from, const std::string& to) { return CopyFileA(from.c_str(), to.c_str(), FALSE); }

bool writeInstallLog(const std::string& folder, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return makeFile(folder + "\\install.log", text);
}

namespace {

// Splits at the first '@'. With base "S", "A\B@name" gives key "S\A\B" and value "name", "@name"
// gives key "S" itself, and "A\B" gives a key with `isValue` false.
void splitEntry(const std::string& base, const std::string& entry, std::string* key, std::string* value, bool* isValue) {
  const size_t at = entry.find('@');
  *isValue = at != std::string::npos;
  const std::string relative = *isValue ? entry.substr(0, at) : entry;
  *key = relative.empty() ? base : base + "\\" + relative;
  *value = *isValue ? entry.substr(at + 1) : std::string();
}

}  // namespace

bool makeRegistry(HKEY root, const std::string& base, const std::vector<std::string>& entries) {
  HKEY k;
  if (RegCreateKeyExA(root, base.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
    return false;
  // The base key only has to exist, so it is there even when `entries` is empty.
  RegCloseKey(k);
  for (const std::string& entry : entries) {
    std::string key, value;
    bool isValue;
    splitEntry(base, entry, &key, &value, &isValue);
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
      return false;
    LONG r = ERROR_SUCCESS;
    // The size 2 counts "v" and its terminating null, which REG_SZ data includes.
    if (isValue) r = RegSetValueExA(k, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>("v"), 2);
    RegCloseKey(k);
    if (r != ERROR_SUCCESS) return false;
  }
  return true;
}

bool registryHas(HKEY root, const std::string& base, const std::string& entry) {
  std::string key, value;
  bool isValue;
  splitEntry(base, entry, &key, &value, &isValue);
  HKEY k;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  bool has = true;
  // Null buffers ask only whether the value exists; its type and data are not compared.
  if (isValue) has = RegQueryValueExA(k, value.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(k);
  return has;
}

// RegDeleteKeyA refuses a key that still has subkeys, so the children go first, depth first. Their
// names are collected before anything is deleted, because deleting during the enumeration would
// shift the indices. A missing key is simply skipped.
void deleteRegistryTree(HKEY root, const std::string& key) {
  HKEY k;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) return;
  char name[256];
  std::vector<std::string> children;
  for (DWORD i = 0;; ++i) {
    // Reset for each call, since RegEnumKeyExA overwrites it with the length of the name found.
    DWORD n = sizeof name;
    if (RegEnumKeyExA(k, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    children.push_back(name);
  }
  RegCloseKey(k);
  for (const std::string& child : children) deleteRegistryTree(root, key + "\\" + child);
  RegDeleteKeyA(root, key.c_str());
}

std::vector<std::string> readMarks(const std::string& markFile) {
  std::vector<std::string> lines;
  // A mark file that was never written gives an empty list.
  std::ifstream in(markFile);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string makeUninstallerFile(const std::string& dir) {
  const std::string file = dir + "\\app\\qmclear.exe";
  return makeFolders(dir + "\\app") && makeFile(file) ? file : std::string();
}

HeldFile::HeldFile(const std::string& path)
    : handle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}

HeldFile::~HeldFile() { release(); }

// May be called repeatedly: the handle is reset after closing, so the destructor does not close it
// again after an early release. A failed open leaves the same invalid value.
void HeldFile::release() {
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = INVALID_HANDLE_VALUE;
}
