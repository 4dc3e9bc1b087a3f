// Removing one registry item of "install.log": a value or key below the directive's key, then
// each of its ancestors below that key once it has no sub-keys left.
#pragma once
#include <windows.h>

// Removes `item` ("\"-separated components) below root\keyPath. For A\B\C: the value C of key
// A\B, or when there is no such value the key A\B\C if it has no sub-keys; then the key A\B,
// then the key A, each only when it has no sub-keys. The walk stops at the first step that
// fails; an item without "\" is only ever a key; root\keyPath itself is never removed.
// True when the last step tried succeeded (false also when root\keyPath cannot be opened).
bool RemoveRegistryEntry(HKEY root, const char* keyPath, const char* item);
