// The error lines of the commands that read and write files: the program's own message for the
// error code or the refused write, the file it concerns, and the system's reason in parentheses.
#pragma once
#include <cstdint>
#include <string>

#include "base/safe_write.h"
#include "batch/date_names.h"

// The localized message of a JpegError code, or "error N" when the code has no text (8-bit text
// of the string table, not yet converted for the console).
std::string jpegErrorMessage(int32_t code);
// "<text of the refusal or failure> (<system's reason>)" of a safe write.
std::string safeWriteMessage(const SafeWriteOutcome& outcome);
// "<text of JpegErrorOpenImage> (<why path cannot be read>)": a folder, a special file or the system's error.
std::string openFailureMessage(const std::string& path);
// The line for a failed command that read `source` and wrote `destination` through the safe write
// path: the destination with the write's outcome when that failed (JpegErrorWrite or a refusal), else
// the file named by the error code (OpenImage: the source, OpenExif and NotExifBlock: `exifFile`) with its message. `code` is the
// JpegFile's error; messages are converted for the console.
std::string fileFailureMessage(int32_t code, const SafeWriteOutcome& outcome, const std::string& source,
                               const std::string& destination, const std::string& exifFile = "");
// The line for a failed read of `path` (info, quant): "<path>: <message>", with the reason why it
// cannot be opened for JpegErrorOpenImage; converted for the console.
std::string readFailureMessage(int32_t code, const std::string& path);
// The same message without "<path>: " (the JSON and CSV forms of info give the path apart).
std::string readFailureText(int32_t code, const std::string& path);
// The line for a temporary file that a killed write left and a later write of its file removed:
// "<path>: <text>", converted for the console.
std::string staleTemporaryMessage(const std::string& path);
// "<path>: <text>" for a notice of the program's texts about one file (nothing to do, something
// dropped), converted for the console.
std::string fileNoticeMessage(const std::string& path, unsigned textId);
// Prints staleTemporaryMessage to stderr: the command line's report for setSafeWriteCleanupReport.
void reportStaleTemporary(const char* path);
// The refusal of a path that a command renames or times but that is not a regular file (a folder,
// a pipe, a device): "<path>: <text of the refusal>", converted for the console; "" for a regular
// file and for a path that cannot be looked at (the command then gives its own reason).
std::string notRegularFileMessage(const std::string& path);

// "<folder>: <text 781, the folder cannot be read> (<why>)", converted for the console.
std::string folderFailureMessage(const std::string& folder, const std::string& why);

// "<path>: <text 766, the new name is no file name in its folder> (new name: <name>)".
std::string newNameRefusalMessage(const std::string& path, const std::string& newPath);
// "<path>: <text 738, 739 or 740>": why the rename by capture date left the file its name (a
// format that gives no name, a name too long, a time that cannot be read).
std::string dateNameFailureMessage(const std::string& path, DateNameResult why);

// Why a command refused to write `output` before it began (cli_outputs.h).
enum CliOutputRefusal : int {
  CliOutputExists,    // an existing file, without --force
  CliOutputIsJpeg,    // a JPEG file that the command would turn into another kind of file
  CliOutputIsSource,  // the file the command reads
};
// "<output>: <why it is not written>", with what to do about it (texts 860-862).
std::string outputRefusalMessage(const std::string& output, CliOutputRefusal why);
