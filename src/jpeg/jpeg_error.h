// The error codes of a JpegFile (its field `error`) in one table: code, name and the text of the
// message the window and the command line show, for the file model, EXIF, XMP and the transform.
#pragma once
#include <cstdint>

typedef int32_t JpegError;

// X(Name, code, text of the message or 0): every code once, in the order of its number, each with
// what sets it; the texts are named in resources/text_ids.h. One table, so that names, numbers
// and messages cannot drift apart.
#define QM_JPEG_ERRORS(X)                                                                           \
  /* no failure */                                                                                  \
  X(None, 0, 0)                                                                                     \
  /* a heap buffer (EXIF block, XMP packet, Huffman lookup) failed */                               \
  X(NoMemory, 1, 0)                                                                                 \
  /* no SOI at the start of the file */                                                             \
  X(Header, 2, TextBadHeader)                                                                       \
  /* no 0xFF where a marker must begin; a bad segment length */                                     \
  X(Marker, 3, TextBadMarker)                                                                       \
  /* a JFIF APP0 ("JFIF\0") too short to hold its fields */                                         \
  X(NoJfif, 4, TextNoJfif)                                                                          \
  /* set by no operation */                                                                         \
  X(Version, 5, TextBadVersion)                                                                     \
  /* set by no operation */                                                                         \
  X(Not8Bit, 6, TextNot8Bit)                                                                        \
  /* an EXIF block too large for one APP1 segment */                                                \
  X(ExifMarker, 7, TextBadExifMarker)                                                               \
  /* TIFF byte order neither "II" nor "MM" */                                                       \
  X(ExifHeader, 8, TextBadExifHeader)                                                               \
  /* TIFF number not 42 */                                                                          \
  X(ExifVersion, 9, TextBadExifVersion)                                                             \
  /* the JPEG file has no EXIF block */                                                             \
  X(NoExif, 10, TextNoExif)                                                                         \
  /* the TIFF header is incomplete */                                                               \
  X(Read, 11, TextReadError)                                                                        \
  /* a JPEG file cannot be opened or created */                                                     \
  X(OpenImage, 12, TextCannotOpenImage)                                                             \
  /* an EXIF block file cannot be opened or created */                                              \
  X(OpenExif, 13, TextCannotOpenExif)                                                               \
  /* an invalid table value (DHT with 256 codes, unindexable table) */                              \
  X(Value, 14, TextBadValue)                                                                        \
  /* transform: the scan has neither one nor three components */                                    \
  X(ScanComponents, 15, 0)                                                                          \
  /* transform: the scan lists another number of components than the frame */                       \
  X(ScanFrameCount, 16, 0)                                                                          \
  /* transform: a scan component the frame does not have */                                         \
  X(ScanComponentId, 17, 0)                                                                         \
  /* transform: the file ends inside the scan */                                                    \
  X(ScanEnd, 18, 0)                                                                                 \
  /* transform: the user cancelled through the progress callback */                                 \
  X(Aborted, 19, 0)                                                                                 \
  /* a non-baseline frame where a baseline file is required */                                      \
  X(BaselineOnly, 20, TextBaselineOnly)                                                             \
  /* an output not written (disk full, write error, no right), or a safe write refused */           \
  X(Write, 21, TextWriteFailed)                                                                     \
  /* an EXIF block to put in that does not begin with a TIFF header and a first directory in it */  \
  X(NotExifBlock, 22, TextNotExifBlock)                                                             \
  /* an EXIF value to change that is not of the form a change in place needs */                    \
  X(ExifEdit, 23, TextExifNotChangeable)                                                            \
  /* an EXIF date to change that is not a valid date, or a change leaving the years 1 to 9999 */    \
  X(ExifDate, 24, TextExifDateInvalid)                                                              \
  /* an EXIF block without any of the dates a change of dates changes */                           \
  X(NoExifDate, 25, TextNoExifDates)

#define QM_JPEG_ERROR_NAME(Name, code, text) JpegError##Name = code,
enum : JpegError { QM_JPEG_ERRORS(QM_JPEG_ERROR_NAME) };
#undef QM_JPEG_ERROR_NAME

// The text of the message for `code` (a TextId); 0 when the code has none or is not a JpegError.
unsigned jpegErrorText(JpegError code);
