// Stand-ins for the commands of later features (see pending_features.h). Each records its call
// and reports success without touching any file. Remove a stand-in when its feature arrives.
#include "shell/win32/pending_features.h"

#include <cstdarg>
#include <cstdio>

PendingCall LastPendingCall;

namespace {

bool record(const char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool record(const char* name, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  LastPendingCall.name = name;
  LastPendingCall.arguments = text;
  return true;
}

}  // namespace

bool transformSelectedFiles(bool mirrorX, bool mirrorY, bool transpose, bool negative) {
  return record("transformSelectedFiles", "%d%d%d%d", mirrorX, mirrorY, transpose, negative);
}
void ReplaceExifFromFileFlow() { record("ReplaceExifFromFileFlow", "%s", ""); }
void ReplaceExifFromClipboardFlow() { record("ReplaceExifFromClipboardFlow", "%s", ""); }
