// A COM-server stand-in for the uninstaller tests: its DllUnregisterServer appends one line to
// the file named by QM_UNREGISTER_MARK: its own path, and the position of the progress bar and
// the state of the OK button of the window showing the removal (-1 when there is none).
#include <windows.h>
#include <commctrl.h>

#include <cstdio>

namespace {

HMODULE self = nullptr;

struct Progress {
  int position = -1;
  int okEnabled = -1;
};

BOOL CALLBACK findProgress(HWND window, LPARAM param) {
  HWND bar = GetDlgItem(window, 104);
  if (!bar) return TRUE;
  Progress* p = reinterpret_cast<Progress*>(param);
  p->position = static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0));
  if (HWND ok = GetDlgItem(window, 105)) p->okEnabled = IsWindowEnabled(ok) ? 1 : 0;
  return FALSE;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) self = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT __stdcall DllUnregisterServer() {
  char mark[MAX_PATH] = "";
  if (!GetEnvironmentVariableA("QM_UNREGISTER_MARK", mark, sizeof mark)) return E_FAIL;
  char path[MAX_PATH] = "";
  GetModuleFileNameA(self, path, sizeof path);
  Progress p;
  EnumThreadWindows(GetCurrentThreadId(), findProgress, reinterpret_cast<LPARAM>(&p));
  if (std::FILE* f = std::fopen(mark, "a")) {
    std::fprintf(f, "%s|%d|%d\n", path, p.position, p.okEnabled);
    std::fclose(f);
  }
  return S_OK;
}
