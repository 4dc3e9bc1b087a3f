// The error codes of a JpegFile (its field `error`) in one table: code, name and the text of the
// message the window and the command line show, for the file model, EXIF, XMP and the transform.
#pragma once
#include <cstdint>

typedef int32_t JpegError;

// X(Name, code, text id of the message or 0): every code once, in the order of its number. A
// table of its own so that the names, the numbers and the messages cannot drift apart.
#define QM_JPEG_ERRORS(X)                                                                              \
  X(None, 0, 0)            /* no failure */                                                            \
  X(NoMemory, 1, 0)        /* a heap buffer (EXIF block, XMP packet, Huffman lookup) failed */          \
  X(Header, 2, 655)        /* no SOI at the start of the file */                                      \
  X(Marker, 3, 656)        /* no 0xFF where a marker must begin; a bad segment length */               \
  X(NoJfif, 4, 657)        /* APP0 without "JFIF\0" */                                                 \
  X(Version, 5, 658)       /* set by no operation */                                                   \
  X(Not8Bit, 6, 659)       /* set by no operation */                                                   \
  X(ExifMarker, 7, 660)    /* an EXIF block too large for one APP1 segment */                          \
  X(ExifHeader, 8, 661)    /* TIFF byte order neither "II" nor "MM" */                                 \
  X(ExifVersion, 9, 662)   /* TIFF number not 42 */                                                    \
  X(NoExif, 10, 663)       /* the JPEG file has no EXIF block */                                       \
  X(Read, 11, 664)         /* the TIFF header is incomplete */                                         \
  X(OpenImage, 12, 665)    /* a JPEG file cannot be opened or created */                               \
  X(OpenExif, 13, 666)     /* an EXIF block file cannot be opened or created */                        \
  X(Value, 14, 667)        /* an invalid table value (DHT with 256 codes, unindexable table) */        \
  X(ScanComponents, 15, 0) /* transform: the scan has neither one nor three components */              \
  X(ScanFrameCount, 16, 0) /* transform: the scan lists another number of components than the frame */ \
  X(ScanComponentId, 17, 0) /* transform: a scan component the frame does not have */                 \
  X(ScanEnd, 18, 0)        /* transform: the file ends inside the scan */                              \
  X(Aborted, 19, 0)        /* transform: the user cancelled through the progress callback */           \
  X(BaselineOnly, 20, 669) /* a non-baseline frame where a baseline file is required */               \
  X(Write, 21, 700)        /* an output could not be written: disk full, write error, no right; a      \
                              refused or failed safe write, whose SafeWriteOutcome says which */

#define QM_JPEG_ERROR_NAME(Name, code, text) JpegError##Name = code,
enum : JpegError { QM_JPEG_ERRORS(QM_JPEG_ERROR_NAME) };
#undef QM_JPEG_ERROR_NAME

// The text id of the message for `code`; 0 when the code has none or is not a JpegError.
inline unsigned jpegErrorText(JpegError code) {
#define QM_JPEG_ERROR_TEXT(Name, number, text) \
  case number: return text;
  switch (code) { QM_JPEG_ERRORS(QM_JPEG_ERROR_TEXT) }
#undef QM_JPEG_ERROR_TEXT
  return 0;
}
