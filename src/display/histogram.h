// Histogram counts of a decoded bitmap: red, green, blue and luminance, 256 bins each.
#pragma once
#include <cstdint>

// Counts the pixels of a top-row-first bitmap whose rows are padded to four bytes. One channel
// counts into luminance only; three channels (blue, green, red) into all four arrays, with
// luminance the integer part of 0.3 R + 0.59 G + 0.11 B; other channel counts count nothing.
// The arrays are cleared first. False when pixels is missing.
bool computeHistogram(int width, int height, int channels, const unsigned char* pixels, int32_t* red,
                      int32_t* green, int32_t* blue, int32_t* luminance);

// Decodes the file at full size and counts it; a file that does not decode gives four cleared
// arrays. Always true.
bool histogramFromFile(const char* path, int32_t* red, int32_t* green, int32_t* blue, int32_t* luminance);
