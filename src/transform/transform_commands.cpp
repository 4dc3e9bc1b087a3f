// The six transform commands: their command ids, command-line names and flags, and the lookup
// by name that the command line uses.
#include <cstring>

#include "transform/transform.h"

const TransformCommand TransformCommands[TransformCommandCount] = {
    {IdMirrorX, "mirror-x", {true, false, false, false}},
    {IdMirrorY, "mirror-y", {false, true, false, false}},
    {IdRotateRight, "rotate-right", {false, true, true, false}},
    {IdRotate180, "rotate-180", {true, true, false, false}},
    {IdRotateLeft, "rotate-left", {true, false, true, false}},
    {IdNegative, "negative", {false, false, false, true}},
};

const TransformCommand* findTransformCommand(const char* name) {
  if (!name) return nullptr;
  for (const TransformCommand& c : TransformCommands)
    if (std::strcmp(c.name, name) == 0) return &c;
  return nullptr;
}
