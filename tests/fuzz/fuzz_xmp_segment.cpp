// Fuzz target for the XMP reader as the segment walk calls it: the first byte picks the code
// page and whether the stated remaining length exceeds the bytes there; the rest stands where
// the stream is handed over (the signature's zero byte, then the packet).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "xmp/xmp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 70000) return 0;
  uint8_t choice = data[0];
  ++data, --size;
  FILE* memory = fmemopen(const_cast<uint8_t*>(data), size ? size : 1, "rb");
  if (!memory) return 0;
  JpegStream* stream = static_cast<JpegStream*>(std::calloc(1, sizeof(JpegStream)));
  stream->file = memory;
  stream->buffer = static_cast<unsigned char*>(std::malloc(StreamBufferSize));
  stream->length = static_cast<int64_t>(size);
  JpegFile file;
  initJpegFile(&file);
  file.codePage = choice & 1 ? CodePageCentralEurope : CodePageWestern;
  int32_t remaining = static_cast<int32_t>(size) + (choice & 2 ? (choice >> 2) : 0);
  parseXmpSegment(&file, stream, remaining);
  for (int i = 0; i < file.rowCount[RowListXmp]; ++i)
    if (!file.rows[RowListXmp][i].name || !file.rows[RowListXmp][i].value) std::abort();
  releaseJpegFile(&file);
  closeStream(stream);
  return 0;
}
