// Helpers of the window tests of the transform and EXIF replace commands: photographs copied into
// the test's folder, quillmark-cli.exe as the reference, file state, the error box, the progress
// window seen at every move of its stage bar, and child
// processes of this program.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "dialog_answer.h"
#include "shell_fixture.h"

typedef std::vector<unsigned char> Bytes;

// The 24-megapixel and the progressive photographs made at build time ("" when missing).
std::string largePhoto();
std::string progressivePhoto();
// A 203 x 131 photograph of EXIF orientation 6 with a thumbnail, made at build time ("" when missing).
std::string orientedPhoto();

// Copies `source` (a Unix or Windows path) to `target`; false when it cannot be read or written.
bool copyPhoto(const std::string& source, const std::string& target);
// quillmark-cli.exe transform `operation` source destination; its exit status (-1 when not run).
int cliTransform(const char* operation, const std::string& source, const std::string& destination);
// Runs `commandLine` and waits up to timeoutMs; the exit status, -1 when it did not end.
int runAndWait(const std::string& commandLine, DWORD timeoutMs = 120000);

// What a rewrite in place must keep besides the content.
struct FileState {
  FILETIME lastAccess;
  FILETIME lastWrite;
  DWORD attributes;
};
FileState fileState(const std::string& path);
// Sets the access and write times to moments of 2011. Any later reading of the file moves the
// access time on this file system (relatime sees the access older than the change time), so a
// test reads the state before the bytes, and switches off the metadata list's reading after a
// command with metadataListOff.
void setOldTimes(const std::string& path);
bool sameTimes(const FileState& a, const FileState& b);
// Switches off the three row kinds of the metadata list, which then does not read the file.
void metadataListOff();

// "__tmp.jpg" in this process's temporary folder.
std::string tempCopyPath();

// The progress window of this thread (null when none is open) and its controls.
HWND findProgressWindow();
int progressBar(HWND window, int bar);
// Calls `watch` with the progress window and the new position each time the command moves the
// stage bar (a hook on the thread sees every PBM_SETPOS after the bar took it), so no position the
// command shows can pass unseen; stopWatching ends it.
void watchStageBar(std::function<void(HWND, int)> watch);
void stopWatching();

// The selected rows of the file list.
int selectedRows();
// Selects rows `rows` of the file list (and nothing else).
void selectRows(std::initializer_list<int> rows);
