// The zig-zag order tables (ITU-T T.81 figure A.6) and the six transform commands.
#include "transform/zigzag.h"

#include <cstring>

#include "transform/transform.h"

const uint8_t NaturalOrder[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

const uint8_t ZigzagOrder[64] = {
    0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42, 3,  8,  12, 17, 25, 30,
    41, 43, 9,  11, 18, 24, 31, 40, 44, 53, 10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38,
    46, 51, 55, 60, 21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63};

const TransformCommand TransformCommands[TransformCommandCount] = {
    {249, "mirror-x", {true, false, false, false}},
    {250, "mirror-y", {false, true, false, false}},
    {251, "rotate-right", {false, true, true, false}},
    {252, "rotate-180", {true, true, false, false}},
    {253, "rotate-left", {true, false, true, false}},
    {254, "negative", {false, false, false, true}},
};

const TransformCommand* findTransformCommand(const char* name) {
  if (!name) return nullptr;
  for (const TransformCommand& c : TransformCommands)
    if (std::strcmp(c.name, name) == 0) return &c;
  return nullptr;
}
