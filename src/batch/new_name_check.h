// Whether a new name made by a rename rule is a file name in the file's own folder on Windows: no
// path separator, no character Windows forbids, no device name, no dot or space at its end.
#pragma once

// True when `name` (a file name without folder) can be a file of its own folder: not empty, no
// "\" or "/", none of < > : " | ? * nor a control character (below 32), not a device name (CON,
// PRN, AUX, NUL, COM1-COM9, LPT1-LPT9 in any letter case, alone or before a dot, spaces before
// that dot ignored), and not ending in "." or " ".
bool IsPlainFileName(const char* name);

// True when `newPath`, made from `path` by a rename rule, names a file in the folder of `path`:
// it begins with the folder part of `path` and the rest is a plain file name. A new path with
// another folder part (the renumbering joins the number to the window's folder) is judged by
// its name behind the last separator.
bool NewNameStaysInFolder(const char* path, const char* newPath);
