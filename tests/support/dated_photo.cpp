// The dated photograph of the tests: a little-endian TIFF block with IFD0 pointing to an EXIF
// directory of one entry, DateTimeOriginal, whose 20 bytes follow the directories.
#include "dated_photo.h"

#include <cstdint>

std::vector<unsigned char> datedPhoto(const std::string& date, char tail, size_t fill) {
  std::vector<unsigned char> f = {0xFF, 0xD8};
  if (!date.empty()) {
    const std::vector<unsigned char> tiff = {
        'I', 'I', 42, 0, 8, 0, 0, 0,                                    // TIFF header, IFD0 at 8
        1, 0, 0x69, 0x87, 4, 0, 1, 0, 0, 0, 26, 0, 0, 0, 0, 0, 0, 0,   // IFD0: EXIF pointer (LONG) -> 26
        1, 0, 0x03, 0x90, 2, 0, 20, 0, 0, 0, 44, 0, 0, 0, 0, 0, 0, 0,  // EXIF: DateTimeOriginal, ASCII 20 at 44
    };
    const size_t length = 2 + 6 + tiff.size() + 20;
    f.insert(f.end(), {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length), 'E', 'x', 'i', 'f', 0, 0});
    f.insert(f.end(), tiff.begin(), tiff.end());
    std::string text = date;
    text.resize(19, ' ');
    f.insert(f.end(), text.begin(), text.end());
    f.push_back(0);
  }
  f.insert(f.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
  f.insert(f.end(), fill, static_cast<unsigned char>(tail));
  f.insert(f.end(), {0xFF, 0xD9});
  return f;
}
