// What the command line needs of the system beside cli_files.h: its own 8-bit texts (paths, the
// system's messages) as UTF-8, binary standard streams, whether a stream is a terminal, the
// entries of a folder, and a fresh temporary file.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

// `text` as the system hands texts to the program, in UTF-8: on Windows from the ANSI code page;
// on Linux as it is when it is valid UTF-8, else read as Windows-1252.
std::string cliSystemToUtf8(const std::string& text);
// Makes `stream` write or read bytes unchanged (no CR LF translation on Windows; nothing on Linux).
void cliBinaryStream(std::FILE* stream);
// True when `stream` is a terminal (a console on Windows; not a file, a pipe or the null device).
bool cliIsTerminal(std::FILE* stream);

// One entry of a folder: its name, and whether it is a folder (a link is taken for what it names,
// except that a link to a folder is no folder to descend into).
struct CliFolderEntry {
  std::string name;
  bool isFolder;  // a folder itself, to descend into
  bool isFile;    // a regular file (or a link to one)
};
// The entries of `folder` ("." and ".." left out) in the system's order; false with the reason in
// `why` when the folder cannot be read.
bool cliListFolder(const std::string& folder, std::vector<CliFolderEntry>* entries, std::string* why);
// Makes an empty file of its own in the system's temporary folder and returns its path; "" with the
// reason in `why` when it cannot.
std::string cliTemporaryFile(std::string* why);
