// The command line's system part on Windows beside cli_files: texts of the ANSI code page to UTF-8
// through UTF-16 (MultiByteToWideChar, WideCharToMultiByte), _setmode for binary streams,
// GetConsoleMode for a console, FindFirstFileA for a folder, GetTempFileNameA.
#include "cli/cli_console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {
// Takes the calling thread's last error, so it must follow the failed call directly.
std::string systemError() { return "Windows error " + std::to_string(GetLastError()); }
}  // namespace

// Each of the two conversions is called twice, first for the size and then to fill a buffer of
// that size. If a size cannot be had, the text comes back unconverted, so the caller still has
// something to print.
std::string cliSystemToUtf8(const std::string& text) {
  if (text.empty()) return text;
  // The length is passed explicitly, so no terminating zero is counted or written. In code page
  // 1252 the single byte E9 becomes one UTF-16 unit and then the two UTF-8 bytes C3 A9.
  const int units = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (units <= 0) return text;
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], units);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return text;
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, &out[0], bytes, nullptr, nullptr);
  return out;
}

// In text mode the C runtime writes each LF as CR LF, which would corrupt image data on standard
// output.
void cliBinaryStream(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

bool cliIsTerminal(std::FILE* stream) {
  DWORD mode = 0;  // the null device is a character device too, but has no console mode
  HANDLE handle = stream ? reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))) : INVALID_HANDLE_VALUE;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

bool cliListFolder(const std::string& folder, std::vector<CliFolderEntry>* entries, std::string* why) {
  // After a colon no backslash is added: "C:*" lists the current folder of drive C, while "C:\*"
  // would list its root. An empty folder becomes "*", the current folder.
  const bool separated = folder.empty() || folder.back() == '\\' || folder.back() == '/' || folder.back() == ':';
  WIN32_FIND_DATAA found;
  HANDLE listing = FindFirstFileA((folder + (separated ? "*" : "\\*")).c_str(), &found);
  if (listing == INVALID_HANDLE_VALUE) {
    *why = systemError();
    return false;
  }
  // FindFirstFileA has already delivered the first entry, so the body runs before the next one is
  // fetched.
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    const DWORD a = found.dwFileAttributes;
    const bool folderEntry = (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A junction or a symbolic link to a folder is entered as neither folder nor file, so a walk
    // into subfolders cannot circle through it. A link to a file still counts as a file.
    const bool link = (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    entries->push_back(CliFolderEntry{name, folderEntry && !link, !folderEntry && (a & FILE_ATTRIBUTE_DEVICE) == 0});
  } while (FindNextFileA(listing, &found));
  FindClose(listing);
  return true;
}

std::string cliTemporaryFile(std::string* why) {
  char folder[MAX_PATH + 1], path[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof folder, folder);
  // GetTempPathA returns the size it needs when the buffer is too small, hence the upper bound.
  // With 0 as its number, GetTempFileNameA picks an unused name and creates the empty file, which
  // is then the caller's to delete.
  if (length == 0 || length > MAX_PATH || GetTempFileNameA(folder, "qmc", 0, path) == 0) {
    *why = systemError();
    return "";
  }
  return path;
}
