// The main window procedure: a thin switch over the messages the main window and its two
// container windows handle, each calling a named handler, then the common tail (folder tree,
// pop-up help, default procedure). WM_COMMAND goes to the command table (command_table.h).
#include "shell/win32/main_window_proc.h"

#include <commctrl.h>
#include <dbt.h>

#include <cstdio>

#include "commands/win32/auto_download.h"
#include "shell/win32/command_table.h"
#include "shell/win32/control_ids.h"
#include "shell/win32/display_panes.h"
#include "shell/win32/file_list.h"
#include "shell/win32/folder_tree_pane.h"
#include "shell/win32/main_window.h"
#include "shell/win32/metadata_list.h"
#include "shell/win32/shell_services.h"
#include "shell/win32/shell_state.h"
#include "shell/win32/startup.h"

namespace {

void onDestroy(HWND window) {
  if (window != MainWindow) return;
  SaveSettingsAndRelease();
  PostQuitMessage(0);
  MainWindow = nullptr;
}

void onActivate() {
  ExifOnClipboard = IsClipboardFormatAvailable(ExifClipboardFormat) != 0;
  EnableWindow(TabPageControl(IdReplaceExifClipboard), ExifOnClipboard && SelectedPath[0]);
}

LRESULT onControlColour(HDC dc) {
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<LRESULT>(BackgroundBrush);
}

// True when `result` is the message result (no common tail).
bool onNotify(const NMHDR* header, LRESULT* result) {
  if (header->idFrom == IdTabControl && header->code == TCN_SELCHANGE) {
    ShowTabControls(header->hwndFrom);
  } else if (header->idFrom == IdFileList) {
    return HandleFileListNotify(header, result);
  }
  return false;
}

// A volume arrival starts the automatic download for the drive root when it is switched on (or
// queues it while an operation runs).
bool onDeviceChange(WPARAM event, LPARAM data, LRESULT* result) {
  if (event != DBT_DEVICEARRIVAL || !data) return false;
  const DEV_BROADCAST_HDR* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
  if (header->dbch_devicetype != DBT_DEVTYP_VOLUME) return false;
  DWORD mask = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(data)->dbcv_unitmask & 0x3FFFFFF;
  if (!mask || !DisplayFlags.isAutoDownload) return false;
  int bit = 0;
  while (!(mask & (1u << bit))) ++bit;
  char root[4] = {static_cast<char>('A' + bit), ':', '\\', 0};
  *result = RequestAutoDownload(root) ? TRUE : FALSE;
  return true;
}

LRESULT commonTail(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (FolderTreePaneExists()) FolderTreePaneMessage(window, message, wParam, lParam);
  ShowContextHelp(window, message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void ChangeFolder(const char* folder) {
  if (folder != CurrentFolder) std::snprintf(CurrentFolder, sizeof CurrentFolder, "%s", folder);
  UpdateTitle();
  FillFileList(FileList, CurrentFolder, false);
  SelectedPath[0] = 0;
  if (Preview && DisplayFlags.preview) loadPreview(Preview, nullptr);
  ShowFileInfo(nullptr, MetadataList);
  EnableFileCommands(false);
}

void RefreshFolder() {
  if (FolderTreePaneExists()) RefreshFolderTreePane();
  FillFileList(FileList, CurrentFolder, false);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  switch (message) {
    case WM_DESTROY:
      onDestroy(window);
      break;
    case WM_SIZE:
      LayoutWindow(window);
      break;
    case WM_ACTIVATE:
      onActivate();
      break;
    case WM_DRAWITEM:
      DrawTabPageItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      break;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      return onControlColour(reinterpret_cast<HDC>(wParam));
    case WM_SETCURSOR:
      if (SetLinkCursor(reinterpret_cast<HWND>(wParam))) return TRUE;
      break;
    case WM_NOTIFY:
      if (onNotify(reinterpret_cast<const NMHDR*>(lParam), &result)) return result;
      break;
    case WM_DEVICECHANGE:
      if (onDeviceChange(wParam, lParam, &result)) return result;
      break;
    case WM_ENABLE:
      if (window == MainWindow) DownloadQueueMainWindowEnabled(wParam != 0);
      break;
    case WM_COMMAND:
      if (HIWORD(wParam) == EN_CHANGE) FilterNumberEdit(window, LOWORD(wParam));
      HandleCommand(window, LOWORD(wParam), HIWORD(wParam), lParam);
      break;
    default:
      if (message == DownloadQueueMessage && message != 0) {
        StartQueuedDownload();
        return 0;
      }
      break;
  }
  return commonTail(window, message, wParam, lParam);
}
