// The scan decoder's reach into the source's window: before each MCU row and each restart the window
// is made to cover every byte the reader can take until the next check, and what lies behind is given back.
#pragma once
#include <cstddef>
#include <cstdint>

#include "jpeg/jpeg_stream.h"
#include "transform/scan_bit_reader.h"

struct ScanDecoder;

// The most coded bytes one block can take: a DC symbol (a code of at most 16 bits and a magnitude
// of at most 16) and at most 63 AC symbols (each moves on a position at least; a code of at most 16
// bits and a magnitude of at most 15): 32 + 63 * 31 = 1985 bits, 249 bytes, 498 with every byte a
// stuffed 0xFF 0x00; rounded up.
enum : size_t { MaxBlockCodedBytes = 512 };

// Sets the decoder up to read through the stream's window when it has one (and from the held file
// otherwise): the segments in front of scanStart stay, and the first stretch is read. False
// (JpegErrorValue) when the read fails.
bool beginScanWindow(ScanDecoder* d, JpegStream* stream, int64_t scanStart);
// Before an MCU row: covers the row's reach from the reader's position and gives back what is behind.
// False (JpegErrorValue in the file's error) when the read fails.
bool advanceScanWindow(ScanDecoder* d);
// Before a restart: covers the fill bytes, the marker and the reach of the next interval.
bool coverRestart(ScanDecoder* d, const scanbits::ScanReader& r);
