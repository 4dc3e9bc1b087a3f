// The cleanup program _sweep.exe: no window, no texts, no resources. Started by the uninstaller
// as it ends, it deletes the paths it is given (retrying while the uninstaller still holds its
// own file) and then removes the folder of each when that folder holds only empty folders.
#include <windows.h>

#include "uninstall/win32/sweep.h"

namespace {

// Leaves the installation folder: the current directory becomes the root of its drive.
void leaveInstallationFolder() {
  char current[MAX_PATH + 1] = "";
  if (GetCurrentDirectoryA(MAX_PATH, current) == 0) return;
  char drive = current[0];
  if (drive >= 'A' && drive <= 'Z') drive = static_cast<char>(drive - 'A' + 'a');
  const char root[4] = {drive, ':', '\\', 0};
  SetCurrentDirectoryA(root);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  leaveInstallationFolder();
  SweepPaths(__argc - 1, __argv + 1);
  return 0;
}
