// The message of each JpegError code, from the one table of jpeg_error.h.
#include "jpeg/jpeg_error.h"

#include "resources/text_ids.h"

unsigned jpegErrorText(JpegError code) {
#define QM_JPEG_ERROR_TEXT(Name, number, text) \
  case number: return text;
  switch (code) { QM_JPEG_ERRORS(QM_JPEG_ERROR_TEXT) }
#undef QM_JPEG_ERROR_TEXT
  return 0;
}
