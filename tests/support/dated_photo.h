// A small JPEG file with an EXIF date of original, for the tests of the renames and downloads by
// capture date (both builds): no image a decoder would show, only what the date reader reads.
#pragma once
#include <string>
#include <vector>

// SOI, an APP1 EXIF block whose EXIF directory holds DateTimeOriginal `date` ("YYYY:MM:DD
// hh:mm:ss"; "" for no EXIF block at all), then a scan of `fill` bytes of `tail` and EOI, so that
// photographs of one date can differ in their bytes.
std::vector<unsigned char> datedPhoto(const std::string& date, char tail, size_t fill = 64);
