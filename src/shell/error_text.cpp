// Maps a JPEG/EXIF error code and a safe write's failure to the id of its localized message.
#include "shell/error_text.h"

#include "jpeg/jpeg_file.h"

unsigned JpegErrorText(int code) {
  if (code >= 2 && code <= 14) return 653 + static_cast<unsigned>(code);
  if (code == JpegErrorBaselineOnly) return 669;
  if (code == JpegErrorWrite) return 700;
  return 0;
}

unsigned SafeWriteFailureText(SafeWriteFailure failure) {
  switch (failure) {
    case SafeWriteFailed: return 700;
    case SafeWriteReadOnly: return 701;
    case SafeWriteIsFolder: return 702;
    case SafeWriteNotRegular: return 703;
    case SafeWriteBusy: return 704;
    default: return 0;
  }
}
