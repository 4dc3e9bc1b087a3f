// Answers modal dialogs from inside a test: a thread timer fires in the dialog's modal loop,
// finds the new dialog window of this thread, lets the test look at it, then presses a button.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

struct DialogAnswer {
  int button = IDOK;                        // id of the button to press (or command to post)
  UINT key = 0;                             // when non-zero: post this key to the focus instead
  std::function<void(HWND)> inspect;        // called with the dialog before it is answered (it
                                            // may arm the answer to the dialog that follows)
  std::string windowClass = "#32770";       // class of the window to wait for
  int childId = 0;                          // when non-zero: only a window with a child of this id
  std::function<bool(HWND)> accept;         // when set: only a window it accepts
  DWORD timeoutMs = 60000;                  // give up after this long
};

// Arms the answer for the next dialog that appears on this thread. Call before the modal call.
void answerNextDialog(const DialogAnswer& answer);
inline void answerNextDialog(int button) {
  DialogAnswer a;
  a.button = button;
  answerNextDialog(a);
}
// True when the last armed answer found its dialog and pressed the button.
bool lastDialogAnswered();
// Disarms an answer that found no dialog (after a call that was expected to show none).
void disarmDialogAnswer();

// The programs' own message box (text in control MessageTextId), when it shows next on this
// thread: its text and title are stored, `alsoDo` runs with it open, then `button` is pressed.
// Other dialogs (a progress window, a window already open) are left alone.
struct SeenBox {
  std::string text;
  std::string title;
  bool shown = false;
};
void answerNextMessageBox(SeenBox* seen, int button = IDOK, std::function<void(HWND)> alsoDo = nullptr);
// Texts and positions of a dialog's children, for assertions.
std::string windowText(HWND window);
RECT childRectInClient(HWND parent, HWND child);
