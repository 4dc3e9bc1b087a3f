// The cleanup program _sweep.exe: no window, no texts, no resources. Started by the uninstaller
// as it ends, it deletes the paths it is given (retrying while the uninstaller still holds its
// own file) and then removes the folder of each when that folder holds only empty folders.
#include <windows.h>

#include <cstdlib>

#include "uninstall/win32/sweep.h"

namespace {

enum : DWORD {
  SweepGoAheadBoundMs = 60000,  // the longest a pause waits for the go-ahead event
};

// Leaves the installation folder: the current directory becomes the root of its drive.
void leaveInstallationFolder() {
  char current[MAX_PATH + 1] = "";
  if (GetCurrentDirectoryA(MAX_PATH, current) == 0) return;
  char drive = current[0];
  if (drive >= 'A' && drive <= 'Z') drive = static_cast<char>(drive - 'A' + 'a');
  const char root[4] = {drive, ':', '\\', 0};
  SetCurrentDirectoryA(root);
}

HANDLE goAhead = nullptr;  // the event named by QM_SWEEP_PAUSE_EVENT, when there is one

// The pause of a run whose starter tells it when the uninstaller has ended: until the event is
// set (at most a minute), then the usual pause.
void pauseAfterGoAhead(DWORD ms) {
  WaitForSingleObject(goAhead, SweepGoAheadBoundMs);
  Sleep(ms);
}

// A test that runs the whole uninstall names an event in QM_SWEEP_PAUSE_EVENT and sets it once
// it has seen the uninstaller end, so that the retries cannot run out while the uninstaller is
// still on its way out, however slowly the machine goes. Without the variable nothing changes.
void takePauseFromEnvironment() {
  const char* name = std::getenv("QM_SWEEP_PAUSE_EVENT");
  if (!name || !*name) return;
  goAhead = OpenEventA(SYNCHRONIZE, FALSE, name);
  if (goAhead) SweepPause = pauseAfterGoAhead;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  leaveInstallationFolder();
  takePauseFromEnvironment();
  SweepPaths(__argc - 1, __argv + 1);
  return 0;
}
