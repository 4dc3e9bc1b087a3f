// Maps a safe write's failure to the id of its localized message.
#include "shell/error_text.h"

unsigned SafeWriteFailureText(SafeWriteFailure failure) {
  switch (failure) {
    case SafeWriteFailed: return jpegErrorText(JpegErrorWrite);
    case SafeWriteReadOnly: return 701;
    case SafeWriteIsFolder: return 702;
    case SafeWriteNotRegular: return 703;
    case SafeWriteBusy: return 704;
    default: return 0;
  }
}
