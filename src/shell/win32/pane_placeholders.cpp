// Placeholder panes of the main window: an empty child window each for the folder tree and the
// preview, and an empty tool window for the histogram, so that the layout, the switches and the
// settings work before those windows exist. They draw only the button face.
#include "shell/win32/pane_placeholders.h"

#include "shell/win32/shell_state.h"

namespace {

HWND folderTree = nullptr;
HWND preview = nullptr;
HWND histogram = nullptr;
HWND histogramReceiver = nullptr;
int histogramId = 0;
const char HistogramClass[] = "QuillmarkHistogramPlaceholder";

LRESULT CALLBACK histogramProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    ShowWindow(window, SW_HIDE);
    if (histogramReceiver) {
      SendMessageA(histogramReceiver, WM_COMMAND, MAKEWPARAM(histogramId, 1), 0);
    }
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND emptyChild(HWND parent, int id, DWORD exStyle) {
  return CreateWindowExA(exStyle, "STATIC", "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), AppInstance, nullptr);
}

}  // namespace

HWND CreateFolderTreePane(HWND parent, int id, const char*) {
  folderTree = emptyChild(parent, id, WS_EX_CLIENTEDGE);
  return folderTree;
}
HWND FolderTreePaneWindow() { return folderTree; }
bool FolderTreePaneExists() { return folderTree != nullptr; }
void RefreshFolderTreePane() {}
void FolderTreePaneMessage(HWND, UINT, WPARAM, LPARAM) {}
const char* FolderTreeItemFolder(LPARAM) { return nullptr; }
void DestroyFolderTreePane() {
  if (folderTree) DestroyWindow(folderTree);
  folderTree = nullptr;
}

HWND CreatePreviewPane(HWND parent, int id) {
  preview = emptyChild(parent, id, WS_EX_CLIENTEDGE);
  return preview;
}
HWND PreviewPaneWindow() { return preview; }
bool PreviewPaneExists() { return preview != nullptr; }
void ShowPreviewPane(bool) {}  // the container shows and hides the pane window
void LoadPreviewPane(const char*) {}
void DestroyPreviewPane() {
  if (preview) DestroyWindow(preview);
  preview = nullptr;
}

HWND CreateHistogramPane(HWND receiver, int id, const char* title) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = histogramProc;
  wc.hInstance = AppInstance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = HistogramClass;
  RegisterClassA(&wc);
  histogramReceiver = receiver;
  histogramId = id;
  histogram = CreateWindowExA(WS_EX_TOOLWINDOW, HistogramClass, title, WS_POPUP | WS_CAPTION | WS_SYSMENU,
                              CW_USEDEFAULT, CW_USEDEFAULT, 280, 200, nullptr, nullptr, AppInstance, nullptr);
  return histogram;
}
HWND HistogramPaneWindow() { return histogram; }
void ShowHistogramPane(bool show) {
  if (histogram) ShowWindow(histogram, show ? SW_SHOWNOACTIVATE : SW_HIDE);
}
void UpdateHistogramPane(const char*) {}
void DestroyHistogramPane() {
  if (histogram) DestroyWindow(histogram);
  histogram = nullptr;
  histogramReceiver = nullptr;
}
