// The Windows tests' message pumps: drain the queue, or pump until a condition holds. The
// clock is read only for the hang bound, never for a verdict.
#include "message_pump.h"

namespace {

void dispatchOne(MSG* message, MessageDispatch dispatch) {
  if (message->message == WM_QUIT) return;
  if (dispatch) {
    dispatch(message);
    return;
  }
  TranslateMessage(message);
  DispatchMessageA(message);
}

}  // namespace

void pumpPending(MessageDispatch dispatch) {
  MSG message;
  for (int i = 0; i < 1000000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) dispatchOne(&message, dispatch);
}

bool pumpUntil(const std::function<bool()>& done, MessageDispatch dispatch, DWORD boundMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    pumpPending(dispatch);
    if (done()) return true;
    if (GetTickCount() - start >= boundMs) return false;
    // Woken by any new message; the short limit lets `done` see other threads' work.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

namespace {

LRESULT CALLBACK probeProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_APP) return DefWindowProcA(window, message, wParam, lParam);
  MessageProbe* probe = reinterpret_cast<MessageProbe*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (probe && !probe->handled) {
    probe->handled = true;
    if (probe->onHandled) probe->onHandled();
  }
  return 0;
}

}  // namespace

void MessageProbe::post() {
  if (!window) {
    WNDCLASSA type = {};
    type.lpfnWndProc = probeProcedure;
    type.hInstance = GetModuleHandleA(nullptr);
    type.lpszClassName = "QmTestMessageProbe";
    RegisterClassA(&type);  // fails harmlessly when registered before
    window = CreateWindowA(type.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  posted = PostMessageA(window, WM_APP, 0, 0) != 0;
}

MessageProbe::~MessageProbe() {
  if (window) DestroyWindow(window);
}
