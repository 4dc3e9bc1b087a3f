// Pumping a test thread's messages without a verdict on the clock: every message waiting now,
// or messages until a condition holds, with a bound that only a hang reaches.
#pragma once
#include <windows.h>

#include <functional>

// The longest any wait of the Windows tests lasts before it is called a hang.
enum : DWORD { HangBoundMs = 60000 };

// How a test hands one message on (TranslateMessage and DispatchMessage when null; the main
// window's tests pass the program's own loop step).
typedef void (*MessageDispatch)(MSG* message);

// Dispatches messages until none is waiting (posted, sent, input, paint and due timers alike):
// whatever the thread had been sent or posted before the call has been handled when it returns.
// WM_QUIT is dropped. At most a million messages, a guard against a window that floods itself.
void pumpPending(MessageDispatch dispatch = nullptr);
// Pumps, waiting for new messages between checks, until `done` returns true: true then, false
// when `boundMs` passed first (a hang). `done` is checked before the first wait.
bool pumpUntil(const std::function<bool()>& done, MessageDispatch dispatch = nullptr, DWORD boundMs = HangBoundMs);

// A message posted to a window of the test's own when post() is called; `onHandled` runs when
// the thread's pump dispatches it. Tells a test that a loop pumps messages while it works,
// without timing it.
struct MessageProbe {
  std::function<void()> onHandled;  // set by the test
  bool posted = false;
  bool handled = false;
  HWND window = nullptr;  // message-only window, made at the first post()
  MessageProbe() = default;
  MessageProbe(const MessageProbe&) = delete;
  MessageProbe& operator=(const MessageProbe&) = delete;
  ~MessageProbe();
  void post();
};
