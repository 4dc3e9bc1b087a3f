// The message of a JpegError code (text 653 + code for codes 2-14, 669 for code 20, 700 for code
// 21) and of a refused or failed safe write (texts 700-704).
#pragma once
#include "jpeg/safe_write.h"

// TextId of the message for `code`, 0 when the code has none.
unsigned JpegErrorText(int code);
// TextId of the message for a safe write's failure, 0 for SafeWriteOk. The system's reason
// (systemErrorText) belongs after it.
unsigned SafeWriteFailureText(SafeWriteFailure failure);
