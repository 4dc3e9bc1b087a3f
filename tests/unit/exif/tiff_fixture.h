// Builds TIFF data for EXIF tests in either byte order: directories of entries, values placed
// inline or in a data area after the directories, and pointer entries to other directories.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Tests add directories and entries first, and build then writes the header, the directories in
// order and the data area. Pointers stay directory numbers until build, which works out all
// directory offsets before writing, so they may lead forward, backward or to their own directory.
// Values must be encoded by a builder of the same byte order as the one that holds them.
typedef std::vector<uint8_t> Bytes;

struct TiffEntry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  Bytes data;          // component bytes already in the block's byte order
  int directory = -1;  // >= 0: a pointer (LONG) to that directory
};

struct TiffBuilder {
  bool bigEndian;
  std::vector<std::vector<TiffEntry>> directories{1};  // directory 0 is IFD0

  explicit TiffBuilder(bool big = false) : bigEndian(big) {}

  void put16(Bytes& b, uint32_t v) const {
    if (bigEndian) b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
    else b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
  }
  void put32(Bytes& b, uint32_t v) const {
    if (bigEndian) b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    else b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
  }
  Bytes shorts(const std::vector<uint32_t>& v) const {
    Bytes b;
    for (uint32_t x : v) put16(b, x);
    return b;
  }
  Bytes longs(const std::vector<uint32_t>& v) const {
    Bytes b;
    for (uint32_t x : v) put32(b, x);
    return b;
  }
  // Signed values are passed as their 32-bit pattern: 0xFFFFFFFF over 3 stands for -1/3.
  Bytes rationals(const std::vector<std::pair<uint32_t, uint32_t>>& v) const {
    Bytes b;
    for (auto& r : v) {
      put32(b, r.first);
      put32(b, r.second);
    }
    return b;
  }

  int addDirectory() {
    directories.emplace_back();
    return int(directories.size()) - 1;
  }
  // The directory must be 0 or a number returned by addDirectory; it is not checked.
  TiffBuilder& add(int dir, uint16_t tag, uint16_t type, uint32_t count, const Bytes& data) {
    directories[dir].push_back(TiffEntry{tag, type, count, data});
    return *this;
  }
  // The count includes the closing zero, so "Canon" has count 6.
  TiffBuilder& ascii(int dir, uint16_t tag, const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return add(dir, tag, 2, uint32_t(b.size()), b);
  }
  TiffBuilder& pointer(int dir, uint16_t tag, int target) {
    TiffEntry e{tag, 4, 1, {}};
    e.directory = target;
    directories[dir].push_back(e);
    return *this;
  }

  Bytes build() const {
    std::vector<uint32_t> dirOffsets;
    uint32_t at = 8;
    for (const auto& d : directories) {
      dirOffsets.push_back(at);
      // Entry count, 12 bytes per entry and next offset: with three entries in IFD0 the next
      // directory starts at 8 + 42 = 50. After the loop this is the start of the data area.
      at += 2 + 12 * uint32_t(d.size()) + 4;
    }
    Bytes out = bigEndian ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
    put16(out, 42);
    put32(out, 8);
    Bytes area;
    for (const auto& d : directories) {
      put16(out, uint32_t(d.size()));
      for (const TiffEntry& e : d) {
        put16(out, e.tag);
        put16(out, e.type);
        put32(out, e.count);
        if (e.directory >= 0) {
          put32(out, dirOffsets[e.directory]);
        } else if (e.data.size() <= 4) {
          // Short values start at the first byte of the field in both orders: a big-endian SHORT 1
          // becomes 0, 1, 0, 0.
          Bytes field = e.data;
          field.resize(4, 0);
          out.insert(out.end(), field.begin(), field.end());
        } else {
          put32(out, at + uint32_t(area.size()));
          area.insert(area.end(), e.data.begin(), e.data.end());
        }
      }
      // No next directory, so the others are reached only through pointer entries.
      put32(out, 0);
    }
    out.insert(out.end(), area.begin(), area.end());
    return out;
  }
};
