// RemoveRegistryEntry: walks the item from its last character to its first; at each "\" the
// name after it is removed from the key before it, then the first component is tried as a key.
// Keys are deleted only when they have no sub-keys; their values do not keep them.
#include "uninstall/win32/registry_removal.h"

#include <string>

namespace {

// Deletes key parent\name when it opens and has no sub-keys.
bool deleteKeyWithoutSubKeys(HKEY parent, const char* name) {
  HKEY key;
  if (RegOpenKeyExA(parent, name, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  DWORD subKeys = 0;
  const LONG info = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr);
  RegCloseKey(key);
  if (info != ERROR_SUCCESS || subKeys != 0) return false;
  return RegDeleteKeyA(parent, name) == ERROR_SUCCESS;
}

}  // namespace

bool RemoveRegistryEntry(HKEY root, const char* keyPath, const char* item) {
  HKEY base;
  if (RegOpenKeyExA(root, keyPath, 0, KEY_ALL_ACCESS, &base) != ERROR_SUCCESS) return false;
  std::string prefix = item;
  bool ok = true;
  for (size_t p = prefix.size(); p-- > 0;) {
    if (prefix[p] == '\\') {
      const std::string name = prefix.substr(p + 1);
      prefix.resize(p);
      HKEY parent;
      if (RegOpenKeyExA(base, prefix.c_str(), 0, KEY_ALL_ACCESS, &parent) == ERROR_SUCCESS) {
        // An empty name is the default value only: as a key it would name `parent` itself.
        ok = RegDeleteValueA(parent, name.c_str()) == ERROR_SUCCESS ||
             (!name.empty() && deleteKeyWithoutSubKeys(parent, name.c_str()));
        RegCloseKey(parent);
        if (!ok) break;
      }
    }
    // The first component is left: a key of its own, never the directive's key (an empty name).
    if (p == 0 && !prefix.empty()) ok = deleteKeyWithoutSubKeys(base, prefix.c_str());
  }
  RegCloseKey(base);
  return ok;
}
