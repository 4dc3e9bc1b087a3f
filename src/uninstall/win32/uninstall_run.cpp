// RunUninstall: one pass over "install.log". File items are unregistered when they are COM
// servers, deleted, and their own folder removed when empty; registry items are removed; what
// cannot go now is deferred as a full path, since the cleanup program runs from the drive root.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "uikit/texts.h"
#include "uikit/win32/message_box.h"
#include "uninstall/deferred_paths.h"
#include "uninstall/install_log.h"
#include "uninstall/win32/folder_removal.h"
#include "uninstall/win32/registry_removal.h"
#include "uninstall/win32/uninstaller.h"

namespace {

typedef HRESULT(STDAPICALLTYPE* UnregisterServerProc)();

// Loads a COM server and calls its plain-named "DllUnregisterServer" when it has one.
void unregisterComServer(const std::string& path) {
  HMODULE library = LoadLibraryA(path.c_str());
  if (!library) return;
  if (FARPROC entry = GetProcAddress(library, "DllUnregisterServer")) {
    reinterpret_cast<UnregisterServerProc>(reinterpret_cast<void*>(entry))();
  }
  FreeLibrary(library);
}

// Defers `path` as the full path that the deletion meant: a relative DIR= folder refers to the
// uninstaller's folder while it runs, but the cleanup program runs elsewhere.
void deferFullPath(const std::string& path) {
  char full[1024];
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  AppendDeferredPath(n > 0 && n < sizeof full ? full : path.c_str());
}

void showStep(HWND window, int textId, TextId label, const std::string& item) {
  const std::string text = std::string(LoadText(label)) + item;
  SetDlgItemTextA(window, textId, text.c_str());
}

void removeFileItem(HWND window, int textId, const InstallLogEntry& entry) {
  showStep(window, textId, TextRemovingFile, entry.item);
  std::string path = entry.path;
  if (isComServerFile(path)) unregisterComServer(path);
  if (!DeleteFileA(path.c_str())) deferFullPath(path);
  // Only the file's own folder is tried; while it still holds something, the path goes to the
  // cleanup program again, which tries the folder once every deferred file is gone.
  const size_t slash = path.rfind('\\');
  if (slash != std::string::npos && !RemoveEmptyFolderTree(path.substr(0, slash).c_str())) deferFullPath(path);
}

void removeRegistryItem(HWND window, int textId, const InstallLogCursor& cursor, const InstallLogEntry& entry) {
  showStep(window, textId, TextRemovingRegistry, entry.item);
  HKEY root = cursor.mode == InstallLogMode::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CLASSES_ROOT;
  RemoveRegistryEntry(root, cursor.key.c_str(), entry.item.c_str());
}

void drainMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    if (GetMessageA(&message, nullptr, 0, 0) <= 0) break;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace

bool RunUninstall(const UninstallState& state, HWND window, int progressId, int textId) {
  const std::string logPath = state.folder + "install.log";
  std::FILE* log = std::fopen(logPath.c_str(), "r");
  if (!log) {
    ShowMessageBox(state.instance, nullptr, LoadText(TextLogMissing), LoadText(TextErrorTitle), MB_OK | MB_ICONERROR);
    return false;
  }
  const unsigned total = countInstallLogLines(log);
  std::rewind(log);

  InstallLogCursor cursor;
  startInstallLog(cursor, state.folder);
  std::string line;
  for (unsigned done = 1; readInstallLogLine(log, line); ++done) {
    const InstallLogEntry entry = readInstallLogEntry(cursor, line);
    if (entry.kind == InstallLogEntryKind::FileItem) {
      removeFileItem(window, textId, entry);
    } else if (entry.kind == InstallLogEntryKind::RegistryItem) {
      removeRegistryItem(window, textId, cursor, entry);
    }
    SendDlgItemMessageA(window, progressId, PBM_SETPOS, progressPosition(done, total), 0);
    drainMessages();
  }
  std::fclose(log);
  if (!DeleteFileA(logPath.c_str())) deferFullPath(logPath);
  return true;
}
