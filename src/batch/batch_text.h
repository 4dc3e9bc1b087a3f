// Small string helpers shared by every operation over many files and the file list: the file name
// of a path, a folder joined with a name, the case-folded order of names, a heap copy of a text,
// and freeing a heap text through the pointer that holds it.
#pragma once

// The part of `path` behind its last "\" or "/"; `path` itself when it has neither; null for null.
const char* FileNamePart(const char* path);

// `folder`, a "\" unless it is empty or already ends with one, and `name`, cut to `size` bytes.
void JoinFolderPath(const char* folder, const char* name, char* path, int size);

// Byte-wise comparison with ASCII letters folded: negative, zero or positive. The order of the
// file list's sort and of renumbering.
int CompareListTexts(const char* a, const char* b);

// A heap copy (malloc) of `text` with its terminating zero; null when `text` is null or empty or
// memory runs out. The caller frees it with FreeAndClear (or free).
char* DuplicateText(const char* text);

// Whether a file or folder of that path exists: the platform's answer, for the plans of renames
// and copies that must never take an existing name.
typedef bool (*PathExistsTest)(void* user, const char* path);

// Frees `*pointer` when it is not null and sets it to null; nothing for a null `pointer`.
void FreeAndClear(char** pointer);
