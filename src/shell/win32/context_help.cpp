// Pop-up help: the description text of the control under the pointer (text id = control id),
// through the HTML Help control's text pop-up, or the program's own pop-up when that fails.
#include <windows.h>

#include <cstring>

#include "shell/win32/app_window.h"
#include "shell/win32/shell_services.h"
#include "uikit/texts.h"

// Answers a help request on a control with a small text window. ShowContextHelp is the way in:
// helpTarget finds the control and its id, LoadText gives the text, and the HTML Help entry point
// from helpLibrary shows it. Without an entry point, or when the call returns null, showOwnPopup
// takes over. That pop-up exists at most once, in popupWindow; popupProc turns a click, a key or a
// loss of focus or capture into a posted WM_CLOSE, and closePopup ends it. The state is in
// unguarded variables, so the calls belong on one thread.
const char HelpPopupClass[] = "HelpPopupWindow";

namespace {

// The text pop-up description of the HTML Help control (52 bytes).
struct HelpPopupDescription {
  int size;
  HINSTANCE module;
  UINT stringId;
  const char* text;
  POINT point;
  COLORREF foreground;
  COLORREF background;
  RECT margins;
  const char* font;
};
// Holds only with 4-byte pointers and handles: four members of 4 bytes, POINT 8, two colours 8,
// RECT 16 and the font pointer 4 make 52.
static_assert(sizeof(HelpPopupDescription) == 52, "the control expects 52 bytes");

typedef HWND(WINAPI* HtmlHelpEntry)(HWND, const char*, UINT, DWORD_PTR);
// The control's ANSI entry point is exported by ordinal; its command that shows a text pop-up.
enum : int { HtmlHelpAnsiOrdinal = 14 };
enum : UINT { HtmlHelpDisplayTextPopup = 0x000E };

HMODULE helpModule = nullptr;
HtmlHelpEntry helpEntry = nullptr;
bool helpFailed = false;

// Loads the HTML Help control once: its registered path, else "hhctrl.ocx" by name.
HtmlHelpEntry helpLibrary() {
  // Failure is remembered as well as success, so a system without the control is not searched
  // again at each request.
  if (helpEntry || helpFailed) return helpEntry;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{ADB880A6-D8FF-11CF-9377-00AA003B7A11}\\InprocServer32", 0, KEY_READ,
                    &key) == ERROR_SUCCESS) {
    char path[MAX_PATH + 1] = "";
    DWORD size = MAX_PATH, type = 0;
    if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path), &size) == ERROR_SUCCESS) {
      // A registry string may be stored without its terminator; the query got one byte less than
      // the buffer, which leaves room for this one.
      path[MAX_PATH] = 0;
      helpModule = LoadLibraryA(path);
    }
    RegCloseKey(key);
  }
  // Reached without a registered path and also when the registered file did not load.
  if (!helpModule) helpModule = LoadLibraryA("hhctrl.ocx");
  if (!helpModule) {
    helpFailed = true;
    return nullptr;
  }
  FARPROC entry = GetProcAddress(helpModule, MAKEINTRESOURCEA(HtmlHelpAnsiOrdinal));
  helpEntry = reinterpret_cast<HtmlHelpEntry>(reinterpret_cast<void*>(entry));
  if (!helpEntry) helpFailed = true;
  return helpEntry;
}

// --- The program's own pop-up -------------------------------------------------------------

const int PopupMargin = 6;
const int PopupMaxTextWidth = 320;
HWND popupWindow = nullptr;
HWND popupRestoreFocus = nullptr;

// popupWindow is cleared before the capture and the window go, because both steps send messages
// straight back into popupProc; its test against popupWindow then fails and no second close is
// posted. The former focus window may have been destroyed meanwhile, hence IsWindow.
void closePopup() {
  if (!popupWindow) return;
  HWND w = popupWindow;
  popupWindow = nullptr;
  if (GetCapture() == w) ReleaseCapture();
  DestroyWindow(w);
  if (popupRestoreFocus && IsWindow(popupRestoreFocus)) SetFocus(popupRestoreFocus);
  popupRestoreFocus = nullptr;
}

void paintPopup(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  RECT r;
  GetClientRect(w, &r);
  HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_INFOBK));
  FillRect(dc, &r, back);
  DeleteObject(back);
  FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  char text[TextBufferSize];
  GetWindowTextA(w, text, sizeof text);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  InflateRect(&r, -PopupMargin, -PopupMargin);
  // The font, the margin and the wrapping flags must match the measurement in showOwnPopup, or
  // lines break differently and the text is cut off.
  DrawTextA(dc, text, -1, &r, DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
  SelectObject(dc, old);
  EndPaint(w, &ps);
}

LRESULT CALLBACK popupProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      paintPopup(w);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KILLFOCUS:
    case WM_CAPTURECHANGED:
      // Posted, not called, so that the window is not destroyed in the middle of the message it is
      // handling.
      if (w == popupWindow) PostMessageA(w, WM_CLOSE, 0, 0);
      return message == WM_SYSKEYDOWN ? DefWindowProcA(w, message, wParam, lParam) : 0;
    case WM_CLOSE:
      if (w == popupWindow) closePopup();
      else DestroyWindow(w);
      return 0;
    default:
      return DefWindowProcA(w, message, wParam, lParam);
  }
}

// Shows `text` in the program's own pop-up with its top left corner at `point` (screen).
void showOwnPopup(HWND owner, const char* text, POINT point) {
  // Closing the old pop-up first also returns the focus, so the GetFocus below does not record a
  // window about to vanish.
  closePopup();
  static bool registered = false;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (!registered) {
    WNDCLASSA wc = {};
    wc.style = CS_SAVEBITS | CS_DROPSHADOW;
    wc.lpfnWndProc = popupProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = HelpPopupClass;
    registered = RegisterClassA(&wc) != 0;
  }
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  RECT measure = {0, 0, PopupMaxTextWidth, 0};
  DrawTextA(dc, text, -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // The margin counts on both sides: text measured at 320 by 39 gives a window of 332 by 51.
  int width = measure.right + 2 * PopupMargin, height = measure.bottom + 2 * PopupMargin;
  // Keep the pop-up on the screen.
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  int x = point.x, y = point.y;
  // At x = 1800 on a screen 1920 wide, a pop-up of 332 moves to 1588. The tests against 0 come
  // last, so one larger than the screen still shows its beginning.
  if (x + width > sw) x = sw - width;
  if (y + height > sh) y = sh - height;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  popupRestoreFocus = GetFocus();
  popupWindow = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, HelpPopupClass, text, WS_POPUP, x, y, width, height,
                                owner, nullptr, instance, nullptr);
  if (!popupWindow) return;
  ShowWindow(popupWindow, SW_SHOW);
  UpdateWindow(popupWindow);
  SetFocus(popupWindow);
  // With the capture, a click elsewhere in the program also reaches popupProc and closes the
  // pop-up; the focus does the same for keys.
  SetCapture(popupWindow);
}

// The control under the point of a WM_CONTEXTMENU or WM_HELP, with its id; false when none.
bool helpTarget(HWND window, UINT message, LPARAM lParam, POINT* screenPoint, HWND* control, int* id) {
  if (message == WM_HELP) {
    const HELPINFO* info = reinterpret_cast<const HELPINFO*>(lParam);
    *screenPoint = info->MousePos;
    *id = info->iCtrlId;
    *control = GetDlgItem(window, *id);
    // The control may be null here; ShowContextHelp then anchors the help at the window itself.
    return true;
  }
  POINT p = {static_cast<LONG>(LOWORD(lParam)), static_cast<LONG>(HIWORD(lParam))};
  *screenPoint = p;
  ScreenToClient(window, &p);
  HWND child = ChildWindowFromPointEx(window, p, CWP_SKIPINVISIBLE);
  if (!child || child == window) return false;
  *id = GetDlgCtrlID(child);
  *control = child;
  char cls[16] = "";
  GetClassNameA(child, cls, sizeof cls);
  // A caption without an id of its own (0, or 65535, which is -1 as a short) stands for the
  // control that follows it among the siblings.
  if (static_cast<short>(*id) <= 0 && lstrcmpiA(cls, "static") == 0) {
    if (HWND next = GetWindow(child, GW_HWNDNEXT)) {
      *id = GetDlgCtrlID(next);
      *control = next;
    }
  }
  return true;
}

}  // namespace

// True means the request is dealt with, even where nothing appears, as for an empty text; false
// means no control with a usable id was found or the message is another one.
bool ShowContextHelp(HWND window, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_CONTEXTMENU && message != WM_HELP) return false;
  POINT point;
  HWND control = nullptr;
  int id = 0;
  if (!helpTarget(window, message, lParam, &point, &control, &id)) return false;
  if (static_cast<short>(id) == -1) return false;
  if (id == IDOK || id == IDCANCEL || id == IDYES || id == IDNO) return true;  // the message-box buttons have no help
  const char* text = LoadText(static_cast<TextId>(id));
  if (!*text) return true;
  HWND anchor = control ? control : window;
  if (HtmlHelpEntry entry = helpLibrary()) {
    HelpPopupDescription popup = {};
    popup.size = sizeof popup;
    popup.text = text;
    popup.point = point;
    // -1 on each side asks the control for its default margins; the font string below names only a
    // size, 10 points.
    popup.margins = {-1, -1, -1, -1};
    popup.font = ",10,,";
    if (entry(anchor, nullptr, HtmlHelpDisplayTextPopup, reinterpret_cast<DWORD_PTR>(&popup))) return true;
  }
  showOwnPopup(window, text, point);
  return true;
}
