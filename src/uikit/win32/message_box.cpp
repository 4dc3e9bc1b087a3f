// The message box: a dialog built from a template in memory whose window procedure measures
// the text with the dialog font and creates the text, icon and localized buttons at run time.
#include "uikit/win32/message_box.h"

#include <cstring>

#include "uikit/texts.h"

namespace {

struct BoxParameters {
  UINT flags;
  Language language;
  const char* text;
};

const DWORD TemplateStyle = 0x164000C4;  // visible, clip siblings/children, dialog frame, modal frame, set font, 3-D look
const DWORD TemplateExStyle = 0x10101;   // control parent, window edge, dialog modal frame
const DWORD SizingStyle = 0x96C800C4;    // popup, caption and system menu: the frame the box is sized for

// Writes the template into `block`: header, no menu, default class, title, 9 pt "Helv".
void fillTemplate(unsigned char* block, const char* title) {
  WORD* w = reinterpret_cast<WORD*>(block);
  DWORD style = TemplateStyle, exStyle = TemplateExStyle;
  std::memcpy(w, &style, 4);
  std::memcpy(w + 2, &exStyle, 4);
  w[4] = 0;  // no controls
  w[5] = 0;  // x
  w[6] = 0;  // y
  w[7] = 1;  // cx
  w[8] = 1;  // cy
  w[9] = 0;  // no menu
  w[10] = 0; // default dialog class
  WORD* p = w + 11;
  // Room for the title: the block less header, font size, font name and zeros.
  const int maxTitle = (MessageTemplateSize - 22 - 2 - 2 * 6) / 2 - 1;
  int len = MultiByteToWideChar(CP_ACP, 0, title, -1, reinterpret_cast<LPWSTR>(p), maxTitle);
  if (len <= 0) {  // too long for the block: cut it
    len = maxTitle;
    MultiByteToWideChar(CP_ACP, 0, title, maxTitle - 1, reinterpret_cast<LPWSTR>(p), maxTitle - 1);
    p[maxTitle - 1] = 0;
  }
  p += len;
  *p++ = 9;  // point size
  static const wchar_t face[] = L"Helv";
  std::memcpy(p, face, sizeof face);
}

// WM_INITDIALOG: size and place the box, create text, icon and buttons.
INT_PTR onInitDialog(HWND box, const BoxParameters& params) {
  HFONT font = reinterpret_cast<HFONT>(GetWindowLongPtrA(box, GWLP_USERDATA));
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(box, GWLP_HINSTANCE));
  const char* text = params.text ? params.text : "";

  RECT measure = {0, 0, 32767, 32767};  // as large as DrawText may need
  HDC dc = GetDC(box);
  HGDIOBJ old = SelectObject(dc, font);
  DrawTextA(dc, text, -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
  SelectObject(dc, old);
  ReleaseDC(box, dc);
  const int tw = measure.right - measure.left, th = measure.bottom - measure.top;

  const char* iconName = MessageBoxIconName(params.flags);
  int textX = iconName ? MessageTextLeftIcon : MessageTextLeft;
  int textY = MessageTextTop;
  const int minHeight = iconName ? MessageMinHeightIcon : MessageMinHeight;
  int ids[3];
  const int n = MessageBoxButtons(params.flags, ids);
  const int bw = MessageButtonWidth * n + MessageButtonGap * (n - 1);
  int width = textX + tw + MessageMargin;
  if (width < bw + 2 * MessageMargin) width = bw + 2 * MessageMargin;
  int height = MessageTextTop + th + MessageButtonArea;
  if (height < minHeight) {
    textY += (minHeight - height) / 2;
    height = minHeight;
  }

  RECT frame = {0, 0, width, height};
  AdjustWindowRectEx(&frame, SizingStyle, FALSE, TemplateExStyle);
  const int ww = frame.right - frame.left, wh = frame.bottom - frame.top;
  const int x = frame.left + ((GetSystemMetrics(SM_CXSCREEN) - ww) >> 1);
  const int y = frame.top + ((GetSystemMetrics(SM_CYSCREEN) - wh) >> 1);
  SetWindowPos(box, nullptr, x, y, ww, wh, SWP_NOZORDER | SWP_NOACTIVATE);

  const DWORD childStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP;
  HWND label = CreateWindowExA(0, "STATIC", text, childStyle | SS_LEFT, textX, textY, tw, th, box,
                               reinterpret_cast<HMENU>(MessageTextId), instance, nullptr);
  SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  if (iconName) {
    CreateWindowExA(0, "STATIC", iconName, childStyle | SS_ICON, MessageMargin, MessageMargin, MessageIconSize,
                    MessageIconSize, box, reinterpret_cast<HMENU>(MessageIconId), instance, nullptr);
  }

  int bx = (width - bw) / 2;
  const int by = height - MessageButtonHeight - MessageMargin;
  HWND first = nullptr;
  for (int i = 0; i < n; ++i) {
    char caption[256] = "";
    LoadStringA(instance, ids[i] + params.language, caption, 256);
    DWORD style = childStyle | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND button = CreateWindowExA(0, "BUTTON", caption, style, bx, by, MessageButtonWidth, MessageButtonHeight,
                                  box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ids[i])), instance, nullptr);
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    if (!first) first = button;
    bx += MessageButtonStep;
  }
  if (first) SetFocus(first);
  return 0;
}

INT_PTR CALLBACK messageBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFONT:
      SetWindowLongPtrA(box, GWLP_USERDATA, static_cast<LONG_PTR>(wParam));
      return 0;
    case WM_INITDIALOG:
      return onInitDialog(box, *reinterpret_cast<const BoxParameters*>(lParam));
    case WM_COMMAND:
      EndDialog(box, LOWORD(wParam));
      return 1;
    default:
      return 0;
  }
}

}  // namespace

int MessageBoxButtons(UINT flags, int* ids) {
  static const int sets[6][3] = {{1}, {1, 2}, {3, 4, 5}, {6, 7, 2}, {6, 7}, {4, 2}};
  static const int counts[8] = {1, 2, 3, 3, 2, 2, 0, 0};
  const UINT set = flags & 7;
  for (int i = 0; i < counts[set]; ++i) ids[i] = sets[set][i];
  return counts[set];
}

const char* MessageBoxIconName(UINT flags) {
  switch (flags & 0x70) {
    case 0x00: return nullptr;
    case 0x10: return "IconError";
    case 0x20: return "IconQuestion";
    case 0x30: return "IconWarning";
    case 0x40: return "IconInformation";
    default: return "";
  }
}

int ShowMessageBox(HINSTANCE instance, HWND owner, const char* text, const char* title, UINT flags) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, MessageTemplateSize);
  if (!memory) return IDCANCEL;
  unsigned char* block = static_cast<unsigned char*>(GlobalLock(memory));
  if (!block) {
    GlobalFree(memory);
    return IDCANCEL;
  }
  fillTemplate(block, title ? title : "");
  HWND focus = GetFocus();
  BoxParameters params = {flags, CurrentLanguage, text};
  INT_PTR result = DialogBoxIndirectParamA(instance, reinterpret_cast<LPCDLGTEMPLATEA>(block), owner,
                                           messageBoxProc, reinterpret_cast<LPARAM>(&params));
  SetFocus(focus);
  GlobalUnlock(memory);
  GlobalFree(memory);
  return static_cast<int>(result);
}

void CenterWindow(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  SetWindowPos(window, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) >> 1, (GetSystemMetrics(SM_CYSCREEN) - h) >> 1,
               0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
