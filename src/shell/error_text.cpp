// Maps a safe write's failure to the id of its localized message.
#include "shell/error_text.h"

#include "resources/text_ids.h"

unsigned SafeWriteFailureText(SafeWriteFailure failure) {
  switch (failure) {
    case SafeWriteFailed: return jpegErrorText(JpegErrorWrite);
    case SafeWriteReadOnly: return TextWriteReadOnly;
    case SafeWriteIsFolder: return TextWriteIsFolder;
    case SafeWriteNotRegular: return TextWriteNotRegular;
    case SafeWriteBusy: return TextWriteBusy;
    case SafeWriteLockTaken: return TextWriteLockTaken;
    default: return 0;
  }
}
