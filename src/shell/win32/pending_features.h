// Commands of the main window whose work lands with later features: the lossless transforms and
// replacing EXIF blocks. Each exists with its final name and arguments and does nothing yet but
// remember that it was called, so the command routing can be seen working.
#pragma once
#include <windows.h>

#include <string>

// The last pending feature called: its name and its arguments as text ("" before any call).
struct PendingCall {
  std::string name;
  std::string arguments;
};
extern PendingCall LastPendingCall;

bool transformSelectedFiles(bool mirrorX, bool mirrorY, bool transpose, bool negative);

// The EXIF transfer commands on SelectedPath: 229 save to a file and 230 copy to the clipboard
// (exif_commands.cpp); 231 replace from a file and 232 replace from the clipboard, which need the
// temporary copy of the transform command, are still stand-ins.
void SaveExifFlow();
void CopyExifFlow();
void ReplaceExifFromFileFlow();
void ReplaceExifFromClipboardFlow();
