// The zig-zag sequence of ITU-T T.81 figure A.6 in both directions, shared by the scan decoder,
// the encoder and the file rewrite.
#pragma once
#include <cstdint>

// Zig-zag position k -> natural (row-major) index 8*v + u.
extern const uint8_t NaturalOrder[64];
// Natural index -> zig-zag position.
extern const uint8_t ZigzagOrder[64];
