// The paths the uninstaller could not remove while it ran (its own executable above all),
// collected during the run and handed to the cleanup program at its end. Process-wide.
#pragma once
#include <string>
#include <vector>

// Appends a copy of `path`; false (and nothing appended) when memory runs out.
bool AppendDeferredPath(const char* path);
// The paths appended so far, in order.
const std::vector<std::string>& DeferredPaths();
// Forgets every path (start of a run, and after the hand-over).
void ClearDeferredPaths();
