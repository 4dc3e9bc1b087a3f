// Removing a folder whose whole subtree holds nothing but plain empty folders; shared by the
// uninstaller and the cleanup program.
#pragma once

// Removes `folder` and its sub-folders when every entry below it is a folder whose attribute
// value is exactly FILE_ATTRIBUTE_DIRECTORY. Any file, or a folder with a further attribute
// (hidden, read-only, archive, a junction), makes it fail; what was removed before stays removed.
// True when `folder` itself is gone.
bool RemoveEmptyFolderTree(const char* folder);
