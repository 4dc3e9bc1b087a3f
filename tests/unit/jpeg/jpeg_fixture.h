// Small synthetic JPEG files for tests: a builder that writes SOI, marker segments with their
// length fields, raw bytes and EOI, plus a scoped JpegFile and a scratch-file writer.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "jpeg/jpeg_file.h"
#include "metadata/load_jpeg_file.h"
#include "test_paths.h"

typedef std::vector<uint8_t> Bytes;

struct JpegBuilder {
  Bytes bytes;
  JpegBuilder& soi() { return raw({0xFF, 0xD8}); }
  JpegBuilder& eoi() { return raw({0xFF, 0xD9}); }
  JpegBuilder& raw(const Bytes& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  JpegBuilder& text(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  // 0xFF m, length (payload + 2, big-endian), payload.
  JpegBuilder& segment(uint8_t marker, const Bytes& payload) {
    size_t length = payload.size() + 2;
    raw({0xFF, marker, uint8_t(length >> 8), uint8_t(length & 0xFF)});
    return raw(payload);
  }
  // SOF0 with the given components {id, sampling byte, table}.
  JpegBuilder& frame(int width, int height, const std::vector<Bytes>& components, int precision = 8) {
    Bytes p = {uint8_t(precision), uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8),
               uint8_t(width), uint8_t(components.size())};
    for (const Bytes& c : components) p.insert(p.end(), c.begin(), c.end());
    return segment(0xC0, p);
  }
  JpegBuilder& jfif(int major, int minor, int units, int xd, int yd) {
    return segment(0xE0, {'J', 'F', 'I', 'F', 0, uint8_t(major), uint8_t(minor), uint8_t(units),
                          uint8_t(xd >> 8), uint8_t(xd), uint8_t(yd >> 8), uint8_t(yd), 0, 0});
  }
  // An APP1 EXIF segment around TIFF data.
  JpegBuilder& exif(const Bytes& tiff) {
    Bytes p = {'E', 'x', 'i', 'f', 0, 0};
    p.insert(p.end(), tiff.begin(), tiff.end());
    return segment(0xE1, p);
  }
  // SOS header for one component followed by scan data (the caller ends it with a marker).
  JpegBuilder& scan(const Bytes& data) {
    segment(0xDA, {1, 1, 0x00, 0, 63, 0});
    return raw(data);
  }
};

// The running test's scratch folder, made empty once per test (scratchDir empties it each call).
inline std::string testScratchDir() {
  static std::string test, dir;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "";
  if (dir.empty() || name != test) {
    test = name;
    dir = scratchDir();
  }
  return dir;
}

// Writes bytes to a file in the test's scratch folder and returns its path.
inline std::string writeScratch(const std::string& name, const Bytes& bytes) {
  std::string path = testScratchDir() + "/" + name;
  writeFileBytes(path, bytes);
  return path;
}

// A JpegFile that lives for one test.
struct ScopedJpegFile {
  JpegFile* file = createJpegFile();
  ~ScopedJpegFile() { destroyJpegFile(file); }
  JpegFile* operator->() { return file; }
  operator JpegFile*() { return file; }
};

// Reads `bytes` (written to a scratch file) with the given flags; returns the walk's result.
inline bool readBytes(JpegFile* file, const Bytes& bytes, bool readExif = true, bool readXmp = false,
                      bool readHuffman = false, bool requireBaseline = false) {
  std::string path = writeScratch("input.jpg", bytes);
  resetJpegFile(file);
  JpegStream* stream = openJpegFile(file, path.c_str());
  if (!stream) return false;
  const SegmentParsers parsers = metadataParsers(readExif, readXmp);
  bool ok = readJpegSegments(file, stream, &parsers, readHuffman, requireBaseline);
  closeStream(stream);
  return ok;
}
