// Maps a JPEG/EXIF error code to the id of its localized message.
#include "shell/error_text.h"

unsigned JpegErrorText(int code) {
  if (code >= 2 && code <= 14) return 653 + static_cast<unsigned>(code);
  if (code == 20) return 669;
  return 0;
}
