// What the JPEG and EXIF fuzz targets do with one input, shared with the regression test that
// replays the hostile inputs in the normal test run. Each function aborts on a broken invariant.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "exif/capture_time.h"
#include "exif/exif_parser.h"
#include "exif/exif_transfer.h"
#include "jpeg/image_data.h"
#include "jpeg/jpeg_file.h"
#include "metadata/load_jpeg_file.h"

inline bool writeWholeFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  if (size) std::fwrite(data, 1, size, f);
  return std::fclose(f) == 0;
}

inline std::string readWholeFile(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  std::fclose(f);
  return out;
}

// loadJpegFile with both flags, then the transform's read (Huffman tables, baseline required).
inline void exerciseJpegLoad(const uint8_t* data, size_t size, const std::string& folder) {
  std::string path = folder + "/fuzz_input.jpg";
  if (!writeWholeFile(path, data, size)) return;
  JpegFile* file = createJpegFile();
  if (!file) return;
  loadJpegFile(file, path.c_str(), true, true);
  ImageDataRow rows[ImageDataRowMax];
  imageDataRows(file, rows);
  for (int i = 0; i < file->rowCount[0]; ++i)
    if (!file->rows[0][i].value || !file->rows[0][i].value[0]) std::abort();  // no empty rows
  if (file->dhtCount > 8 || file->rowCount[1] < 0) std::abort();
  JpegStream* stream = openJpegFile(file, path.c_str());
  if (stream) {
    readJpegSegments(file, stream, nullptr, true, true);
    closeStream(stream);
    if (file->error == 0 && file->hasFrame && file->componentCount > 4) std::abort();
  }
  destroyJpegFile(file);
}

// The EXIF block operations on an arbitrary file: the TIFF parser on the raw bytes, save and read
// of the block, both replace operations; a complete EXIF segment must survive save-then-replace.
inline void exerciseExifBlock(const uint8_t* data, size_t size, const std::string& folder) {
  std::string jpeg = folder + "/fuzz_source.jpg";
  std::string xif = folder + "/fuzz_block.xif";
  std::string out = folder + "/fuzz_out.jpg";
  if (!writeWholeFile(jpeg, data, size)) return;
  JpegFile* file = createJpegFile();
  if (!file) return;
  parseExifBlock(file, data, size);
  ExifDateTime taken;  // the capture date, from the bytes as a block and as a file
  exifBlockCaptureTime(data, size, nullptr, &taken);
  readCaptureTime(jpeg.c_str(), nullptr, &taken);

  std::remove(xif.c_str());
  bool saved = saveExifBlock(file, jpeg.c_str(), xif.c_str());
  uint8_t* block = nullptr;
  size_t blockSize = 0;
  if (readExifBlock(file, jpeg.c_str(), &block, &blockSize)) {
    replaceExifFromMemory(file, jpeg.c_str(), out.c_str(), block, blockSize);
    std::free(block);
  }
  if (saved) {
    JpegStream* s = openJpegFile(file, jpeg.c_str());
    int64_t offset = 0, length = 0;
    bool complete = s && findExifSegment(file, s, &offset, &length) && offset + length <= int64_t(size) &&
                    data[offset - 2] == 0 && data[offset - 1] == 0;  // the header is rewritten as "Exif\0\0"
    closeStream(s);
    if (replaceExifFromFile(file, jpeg.c_str(), out.c_str(), xif.c_str()) && complete &&
        readWholeFile(out) != std::string(reinterpret_cast<const char*>(data), size))
      std::abort();  // save-then-replace must give the same bytes
  } else {
    writeWholeFile(xif, data, size < 70000 ? size : 70000);  // the input as a block of its own
    replaceExifFromFile(file, jpeg.c_str(), out.c_str(), xif.c_str());
  }
  destroyJpegFile(file);
}
