// Error lines of the file commands: which file failed and why, in the program's texts plus the
// system's reason (strerror natively, FormatMessage on Windows).
#include "cli/cli_messages.h"

#include <cstdio>

#include "cli/info_charset.h"
#include "jpeg/jpeg_file.h"
#include "resources/text_ids.h"
#include "shell/error_text.h"
#include "uikit/texts.h"

namespace {
enum : int { TableCodePage = 1250 };  // the string table's own bytes

// `text` must already be converted for the console, since it is joined here as it stands. An empty
// reason leaves it bare instead of ending it in "()".
std::string withReason(const std::string& text, int32_t systemError) {
  const char* reason = systemErrorText(systemError);
  return *reason ? text + " (" + reason + ")" : text;  // the system's text as the console has it
}
}  // namespace

// A code without a text id and an id whose text is empty end alike, so 42 without a text gives
// "error 42". The result is still in the table's code page; the callers below pass it through
// consoleText once.
std::string jpegErrorMessage(int32_t code) {
  unsigned id = jpegErrorText(code);
  std::string text = id ? LoadText(id) : "";
  return text.empty() ? "error " + std::to_string(code) : text;
}

std::string safeWriteMessage(const SafeWriteOutcome& outcome) {
  // An outcome that records no failure still gets a text, that of the general failure.
  unsigned id = SafeWriteFailureText(outcome.failure ? outcome.failure : SafeWriteFailed);
  return withReason(consoleText(LoadText(id), TableCodePage), outcome.systemError);
}

std::string openFailureMessage(const std::string& path) {
  std::string text = consoleText(jpegErrorMessage(JpegErrorOpenImage).c_str(), TableCodePage);
  // `why` starts as "no failure, no system error", so what it holds after the check tells the
  // three cases below apart.
  SafeWriteOutcome why{SafeWriteOk, 0};
  // A refusal such as a folder explains itself and returns here; SafeWriteFailed falls through, so
  // that the system error stored with it becomes the reason.
  if (!checkReadableFile(path.c_str(), &why) && why.failure != SafeWriteFailed)
    return text + " (" + consoleText(LoadText(SafeWriteFailureText(why.failure)), TableCodePage) + ")";
  if (why.failure == SafeWriteOk) {  // a regular file that still does not open: ask the system why
    // This open is made only for its error, which is fetched directly after the failure, before
    // another call can change it. If the file opens this time, it is just closed again.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file) std::fclose(file);
    else why.systemError = lastSystemError();
  }
  return withReason(text, why.systemError);
}

std::string fileFailureMessage(int32_t code, const SafeWriteOutcome& outcome, const std::string& source,
                               const std::string& destination, const std::string& exifFile) {
  // The write's outcome is tested before `code`, because a refused write concerns the destination
  // whatever the reader's code says.
  if (outcome.failure != SafeWriteOk) return destination + ": " + safeWriteMessage(outcome);
  // A write error without a recorded refusal is given the general failure text, with 0 as its
  // system error.
  if (code == JpegErrorWrite) return destination + ": " + safeWriteMessage(SafeWriteOutcome{SafeWriteFailed, 0});
  const bool exifFileFailed = code == JpegErrorOpenExif || code == JpegErrorNotExifBlock;
  // Without an `exifFile` name, even the two EXIF file errors are reported under the source.
  const std::string& file = exifFileFailed && !exifFile.empty() ? exifFile : source;
  return file + ": " + readFailureText(code, source);
}

std::string readFailureMessage(int32_t code, const std::string& path) { return path + ": " + readFailureText(code, path); }

std::string readFailureText(int32_t code, const std::string& path) {
  // Only this code looks at `path` again; the other texts depend on the code alone.
  if (code == JpegErrorOpenImage) return openFailureMessage(path);
  return consoleText(jpegErrorMessage(code).c_str(), TableCodePage);
}

std::string fileNoticeMessage(const std::string& path, unsigned textId) {
  return path + ": " + consoleText(LoadText(textId), TableCodePage);
}

std::string staleTemporaryMessage(const std::string& path) { return fileNoticeMessage(path, TextStaleTemporaryRemoved); }

void reportStaleTemporary(const char* path) {
  std::fprintf(stderr, "quillmark-cli: %s\n", staleTemporaryMessage(path).c_str());
}

std::string notRegularFileMessage(const std::string& path) {
  SafeWriteOutcome why{SafeWriteOk, 0};
  if (checkReadableFile(path.c_str(), &why) || why.failure == SafeWriteFailed) return "";
  return path + ": " + consoleText(LoadText(SafeWriteFailureText(why.failure)), TableCodePage);
}

// `why` is appended unconverted, so it has to arrive ready for the console.
std::string folderFailureMessage(const std::string& folder, const std::string& why) {
  return folder + ": " + consoleText(LoadText(TextFolderUnreadable), TableCodePage) + " (" + why + ")";
}

std::string newNameRefusalMessage(const std::string& path, const std::string& newPath) {
  return path + ": " + consoleText(LoadText(TextNameNotAllowed), TableCodePage) + " (new name: " + newPath + ")";
}

std::string dateNameFailureMessage(const std::string& path, DateNameResult why) {
  // Every value but the two tested falls to the unread time, so this is meant for a rename that
  // has already failed.
  const TextId text = why == DateNameEmpty ? TextDateNameEmpty : why == DateNameTooLong ? TextDateNameTooLong
                                                                                        : TextCaptureTimeUnread;
  return path + ": " + consoleText(LoadText(text), TableCodePage);
}

std::string outputRefusalMessage(const std::string& output, CliOutputRefusal why) {
  const TextId text = why == CliOutputExists ? TextOutputExists : why == CliOutputIsJpeg ? TextOutputIsJpeg : TextOutputIsSource;
  return output + ": " + consoleText(LoadText(text), TableCodePage);
}
