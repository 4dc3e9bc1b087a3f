// The error lines of the commands that read and write files: the program's own message for the
// error code or the refused write, the file it concerns, and the system's reason in parentheses.
#pragma once
#include <cstdint>
#include <string>

#include "jpeg/safe_write.h"

// "<text of the refusal or failure> (<system's reason>)" of a safe write.
std::string safeWriteMessage(const SafeWriteOutcome& outcome);
// "<text of JpegErrorOpenImage> (<why path cannot be read>)": a folder, a special file or the system's error.
std::string openFailureMessage(const std::string& path);
// The line for a failed command that read `source` and wrote `destination` through the safe write
// path: the destination with the write's outcome when that failed (JpegErrorWrite or a refusal), else
// the file named by the error code (OpenImage: the source, OpenExif: `exifFile`) with its message. `code` is the
// JpegFile's error; messages are converted for the console.
std::string fileFailureMessage(int32_t code, const SafeWriteOutcome& outcome, const std::string& source,
                               const std::string& destination, const std::string& exifFile = "");
