// The modal-dialog answerer of the Windows tests: SetTimer(NULL) fires inside any modal loop
// of the thread; the first call that finds a visible window of the awaited class answers it.
#include "dialog_answer.h"

#include <cstring>
#include <set>

#include "uikit/win32/message_box.h"

namespace {

DialogAnswer pending;
// Zero while no timer runs; arming and disarming rely on this to know whether there is one to
// kill.
UINT_PTR timerId = 0;
DWORD armedAt = 0;
bool answered = false;
std::set<HWND> existing;  // windows of the class that were there when the answer was armed

struct Search {
  const char* windowClass;
  int childId;
  HWND found;
};

// Returning FALSE ends the enumeration at the first match. `accept` comes last, so it sees only
// new, visible windows of the right class and child.
BOOL CALLBACK findDialog(HWND window, LPARAM param) {
  Search* s = reinterpret_cast<Search*>(param);
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  if (IsWindowVisible(window) && std::strcmp(name, s->windowClass) == 0 && !existing.count(window) &&
      (!s->childId || GetDlgItem(window, s->childId)) && (!pending.accept || pending.accept(window))) {
    s->found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK rememberExisting(HWND window, LPARAM param) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  if (std::strcmp(name, reinterpret_cast<const char*>(param)) == 0) existing.insert(window);
  return TRUE;
}

void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD) {
  Search s = {pending.windowClass.c_str(), pending.childId, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&s));
  if (!s.found) {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100
    // gives 0x200, or 512 ms.
    if (GetTickCount() - armedAt > pending.timeoutMs) {
      KillTimer(nullptr, timerId);
      timerId = 0;
    }
    return;
  }
  // Stopped before `inspect` runs: a later tick could answer the same dialog twice, and killing
  // the timer afterwards could kill one that `inspect` has just armed.
  KillTimer(nullptr, timerId);
  timerId = 0;
  const DialogAnswer current = pending;  // the inspection may arm the next answer
  answered = true;
  if (current.inspect) current.inspect(s.found);
  if (current.key) {
    HWND focus = GetFocus();
    // Posted, not sent, so this callback returns before the dialog handles the key. The key-up
    // value holds repeat count 1 plus the "was down" and "being released" bits.
    PostMessageA(focus ? focus : s.found, WM_KEYDOWN, current.key, 1);
    PostMessageA(focus ? focus : s.found, WM_KEYUP, current.key, 0xC0000001);
  } else {
    HWND button = GetDlgItem(s.found, current.button);
    if (button) {
      PostMessageA(button, BM_CLICK, 0, 0);
    } else {
      PostMessageA(s.found, WM_COMMAND, MAKEWPARAM(current.button, BN_CLICKED), 0);
    }
  }
}

}  // namespace

void answerNextDialog(const DialogAnswer& answer) {
  if (timerId) KillTimer(nullptr, timerId);
  pending = answer;
  answered = false;
  existing.clear();
  // Taken before the timer starts, so windows already open are never answered.
  EnumThreadWindows(GetCurrentThreadId(), rememberExisting, reinterpret_cast<LPARAM>(pending.windowClass.c_str()));
  armedAt = GetTickCount();
  // Without a window the system picks the timer's id, so the returned one must be kept for
  // KillTimer.
  timerId = SetTimer(nullptr, 0, 30, onTimer);
}

bool lastDialogAnswered() { return answered; }

void disarmDialogAnswer() {
  if (timerId) KillTimer(nullptr, timerId);
  timerId = 0;
}

void answerNextMessageBox(SeenBox* seen, int button, std::function<void(HWND)> alsoDo) {
  DialogAnswer answer;
  answer.button = button;
  answer.childId = MessageTextId;
  // `seen` is held as a pointer and must outlive the wait. The texts are read here, while the box
  // still exists.
  answer.inspect = [seen, alsoDo](HWND box) {
    seen->text = windowText(GetDlgItem(box, MessageTextId));
    seen->title = windowText(box);
    seen->shown = true;
    if (alsoDo) alsoDo(box);
  };
  answerNextDialog(answer);
}

std::string windowText(HWND window) {
  char text[2048] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

RECT childRectInClient(HWND parent, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  // The RECT is converted as two points, from screen to client coordinates: with the client origin
  // at (100, 50), a corner at (110, 70) becomes (10, 20).
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}
