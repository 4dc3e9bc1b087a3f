// The zig-zag sequence of ITU-T T.81 figure A.6 in both directions: the one table of the file
// model's quantization tables, the lossless transforms and the preview decoder.
#pragma once
#include <cstdint>

// Zig-zag position k -> natural (row-major) index 8*v + u. Sixteen spare entries of 63 follow
// the 64: a damaged run that steps past position 63 stores onto the last coefficient.
extern const uint8_t NaturalOrder[64 + 16];
// Natural index -> zig-zag position.
extern const uint8_t ZigzagOrder[64];
