// Renaming one file in place without ever replacing another (MoveFileA), including a change of
// letter case alone, which goes through a free temporary name beside the file.
#pragma once

// True when `path` now has the name `newPath`; false (GetLastError tells why) otherwise, with the
// file under its old name.
bool RenameWithoutReplacing(const char* path, const char* newPath);
