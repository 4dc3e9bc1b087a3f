// The message of a refused or failed safe write (TextWriteFailed ... TextWriteBusy); the message of a JpegError code
// is in its table (jpegErrorText of jpeg/jpeg_error.h).
#pragma once
#include "base/safe_write.h"
#include "jpeg/jpeg_error.h"

// TextId of the message for a safe write's failure, 0 for SafeWriteOk. The system's reason
// (systemErrorText) belongs after it. A failed write is JpegErrorWrite's message.
unsigned SafeWriteFailureText(SafeWriteFailure failure);
