// Small string helpers shared by every operation over many files: the file name of a path, a
// heap copy of a text, and freeing a heap text through the pointer that holds it.
#pragma once

// The part of `path` behind its last "\" or "/"; `path` itself when it has neither; null for null.
const char* FileNamePart(const char* path);

// A heap copy (malloc) of `text` with its terminating zero; null when `text` is null or empty or
// memory runs out. The caller frees it with FreeAndClear (or free).
char* DuplicateText(const char* text);

// Frees `*pointer` when it is not null and sets it to null; nothing for a null `pointer`.
void FreeAndClear(char** pointer);
