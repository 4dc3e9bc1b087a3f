// The six transform commands: their command ids, command-line names and flags. (The zig-zag
// tables are the file model's, jpeg/zigzag.h.)
#include <cstring>

#include "transform/transform.h"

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
