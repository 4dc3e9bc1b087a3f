// The installer's log "install.log" as the uninstaller reads it: one entry per line, directive
// lines DIR=, REG_LM= and REG_CR= (any case) that set the mode of the item lines after them.
#pragma once
#include <cstdio>
#include <string>

enum : unsigned {
  InstallLogLineMax = 1022,    // characters kept of one line
  ProgressRangeMax = 65535,    // the progress bar runs from 0 to this
};

enum class InstallLogMode {
  File,          // items are file names relative to the current folder
  LocalMachine,  // items are registry paths below HKEY_LOCAL_MACHINE\key
  ClassesRoot,   // items are registry paths below HKEY_CLASSES_ROOT\key
};

// Where the walk through the log stands; set up by startInstallLog, moved by each entry.
struct InstallLogCursor {
  std::string folder;                          // folder of file items: "" or ending with "\"
  std::string key;                             // key path of registry items
  InstallLogMode mode = InstallLogMode::File;  // mode of the next item line
};

enum class InstallLogEntryKind { Directive, FileItem, RegistryItem };

// What one line asks for.
struct InstallLogEntry {
  InstallLogEntryKind kind = InstallLogEntryKind::Directive;
  std::string item;  // items: the line as written in the log
  std::string path;  // file items: current folder + item
};

// Reads the next line of `log` into `line`: up to its LF, without the LF, cut at its first CR,
// at most InstallLogLineMax characters. The rest of a longer line is skipped, so it never
// becomes an entry of its own. False at the end of the file (nothing left to read).
bool readInstallLogLine(std::FILE* log, std::string& line);
// The number of lines readInstallLogLine finds from the current position to the end.
unsigned countInstallLogLines(std::FILE* log);

// File mode in `ownFolder` (the uninstaller's folder, ending with "\"), no registry key.
void startInstallLog(InstallLogCursor& cursor, const std::string& ownFolder);
// Applies one line: a directive (prefix compared without regard to ASCII case) changes the
// cursor; any other line, an empty one included, is an item of the current mode.
InstallLogEntry readInstallLogEntry(InstallLogCursor& cursor, const std::string& line);

// True when `path` is longer than 4 characters and ends with ".dll" or ".ocx" (any case):
// a file that may be a COM server and is unregistered before it is deleted.
bool isComServerFile(const std::string& path);

// The bar position after `done` of `total` lines: done * 65535 / total rounded to the nearest
// integer, halves away from zero (as MulDiv rounds). -1 when total is 0.
int progressPosition(unsigned done, unsigned total);
