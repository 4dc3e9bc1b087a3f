// The transform commands: their command-line names and flags, and the lookup by name that the
// command line uses.
#include <cstring>

#include "transform/transform.h"

const TransformCommand TransformCommands[TransformCommandAllCount] = {
    // In the order of the TransformCommand... places.
    {"mirror-x", {true, false, false, false}},
    {"mirror-y", {false, true, false, false}},
    {"rotate-right", {false, true, true, false}},
    {"rotate-180", {true, true, false, false}},
    {"rotate-left", {true, false, true, false}},
    {"negative", {false, false, false, true}},
    {"transpose", {false, false, true, false}},   // across the diagonal from the top left
    {"transverse", {true, true, true, false}},    // across the other diagonal
};

const TransformCommand* findTransformCommand(const char* name) {
  if (!name) return nullptr;
  for (const TransformCommand& c : TransformCommands)
    if (std::strcmp(c.name, name) == 0) return &c;
  return nullptr;
}
