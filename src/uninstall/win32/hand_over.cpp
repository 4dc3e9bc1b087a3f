// HandOverToCleanup: the cleanup program travels inside the uninstaller as the RCDATA resource
// "DeleteExecutable"; it is written to the temporary folder and started with the deferred paths.
#include <windows.h>

#include <string>
#include <vector>

#include "uninstall/cleanup_command.h"
#include "uninstall/deferred_paths.h"
#include "uninstall/win32/uninstaller.h"

namespace {

// Writes the bytes of resource "DeleteExecutable" to `path`, replacing a file there.
// False when the resource is missing or the file cannot be written completely.
bool writeCleanupProgram(const std::string& path) {
  HRSRC resource = FindResourceA(nullptr, "DeleteExecutable", MAKEINTRESOURCEA(10) /* RT_RCDATA */);
  if (!resource) return false;
  HGLOBAL loaded = LoadResource(nullptr, resource);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  const DWORD size = SizeofResource(nullptr, resource);
  if (!bytes || size == 0) return false;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes, size, &written, nullptr) && written == size;
  CloseHandle(file);
  if (!ok) DeleteFileA(path.c_str());  // never start a cut-off program
  return ok;
}

}  // namespace

bool HandOverToCleanup() {
  if (DeferredPaths().empty()) return true;
  char temp[512] = "";
  const DWORD n = GetTempPathA(sizeof temp, temp);
  if (n == 0 || n >= sizeof temp) {
    ClearDeferredPaths();
    return true;
  }
  const std::string program = cleanupProgramPath(temp);
  const std::string line = buildCleanupCommandLine(program, DeferredPaths());
  ClearDeferredPaths();
  if (!writeCleanupProgram(program)) return true;

  std::vector<char> commandLine(line.begin(), line.end());
  commandLine.push_back(0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                     nullptr, &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  return true;
}
