// The uninstaller's run: the Yes/No question, the modal "Uninstall" window that starts the
// removal from a command it posts to itself (so the window is on screen first), and the exit.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "uikit/texts.h"
#include "uikit/win32/message_box.h"
#include "uninstall/deferred_paths.h"
#include "uninstall/install_log.h"
#include "uninstall/win32/uninstaller.h"

namespace {

INT_PTR onInitUninstallWindow(HWND window, UninstallState* state) {
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  SendDlgItemMessageA(window, UninstallHeadingId, WM_SETFONT, reinterpret_cast<WPARAM>(state->headingFont), TRUE);
  SendDlgItemMessageA(window, UninstallProgressId, PBM_SETRANGE32, 0, ProgressRangeMax);
  SendDlgItemMessageA(window, UninstallProgressId, PBM_SETPOS, 0, 0);
  EnableWindow(GetDlgItem(window, UninstallOkId), FALSE);
  PostMessageA(window, WM_COMMAND, UninstallStartCommand, 0);
  CenterWindow(window);
  return TRUE;
}

void onStartRemoval(HWND window) {
  const UninstallState* state = reinterpret_cast<UninstallState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!RunUninstall(*state, window, UninstallProgressId, UninstallItemTextId)) EndDialog(window, IDCANCEL);
  SetDlgItemTextA(window, UninstallItemTextId, LoadText(TextUninstallDone));
  EnableWindow(GetDlgItem(window, UninstallOkId), TRUE);
}

// The folder of the running program, ending with "\".
std::string programFolder() {
  char path[MAX_PATH + 1] = "";
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.rfind('\\') + 1);
}

}  // namespace

HFONT CreateUninstallHeadingFont() {
  return CreateFontA(24, 0, 1, 0, FW_NORMAL, TRUE, FALSE, FALSE, EASTEUROPE_CHARSET, OUT_TT_PRECIS,
                     CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Times New Roman");
}

INT_PTR CALLBACK UninstallWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return onInitUninstallWindow(window, reinterpret_cast<UninstallState*>(lParam));
    case WM_COMMAND:
      if (LOWORD(wParam) == UninstallStartCommand) {
        onStartRemoval(window);
        return TRUE;
      }
      if (LOWORD(wParam) == UninstallOkId) {
        EndDialog(window, UninstallOkId);
        return TRUE;
      }
      return FALSE;  // Cancel, Escape and the close box do nothing
  }
  return FALSE;
}

int UninstallMain(HINSTANCE instance) {
  SetCurrentDirectoryA(programFolder().c_str());
  ClearDeferredPaths();
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  CurrentLanguage = UninstallerLanguage(GetUserDefaultLangID());

  // Only Yes goes on: Escape, or a box that could not be shown, leaves everything in place.
  if (ShowMessageBox(instance, nullptr, LoadText(TextUninstallQuestion), LoadText(TextPromptTitle),
                     MB_YESNO | MB_ICONQUESTION) != IDYES)
    return 0;

  UninstallState state;
  char current[MAX_PATH + 1] = "";
  GetCurrentDirectoryA(MAX_PATH, current);
  state.folder = current;
  if (state.folder.empty() || state.folder.back() != '\\') state.folder += '\\';
  state.instance = instance;
  state.headingFont = CreateUninstallHeadingFont();
  DialogBoxParamA(instance, LocalizedDialogName("Uninstall"), nullptr, UninstallWindowProc,
                  reinterpret_cast<LPARAM>(&state));
  DeleteObject(state.headingFont);
  HandOverToCleanup();
  return 0;
}
