// The process-wide list of deferred paths; appending copies the string and reports a lack of
// memory as false instead of ending the uninstaller.
#include "uninstall/deferred_paths.h"

#include <new>

namespace {
std::vector<std::string> deferred;
}  // namespace

bool AppendDeferredPath(const char* path) {
  try {
    deferred.emplace_back(path);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

const std::vector<std::string>& DeferredPaths() { return deferred; }

void ClearDeferredPaths() { std::vector<std::string>().swap(deferred); }
