// The new names of the four batch rename rules, computed from a file's full path: the case of
// the extension, a prefix or a suffix, characters stripped from the stem, and the renumbering
// (its order and its number format). Every result is a fresh heap text (free with FreeAndClear).
#pragma once
#include <cstddef>

// Where a path splits: folder part [0, separator], stem (separator, dot), extension [dot, length).
struct RenameParts {
  size_t length;     // bytes of the path
  size_t separator;  // index of the last "\" or "/" before the name; 0 when there is none
  size_t dot;        // index of the last "." of the name; `length` when the name has none
};
// A dot at index 0 of the path never counts; a name without a dot has an empty extension.
RenameParts SplitRenamePath(const char* path);

// `path` with the bytes of its extension in ASCII lower case (toLower) or upper case; every other
// byte, including those above 127, as it was. Null when memory runs out.
char* ExtensionCaseName(const char* path, bool toLower);
// Folder part, prefix, stem, suffix, extension (a null prefix or suffix counts as empty).
char* AffixedName(const char* path, const char* prefix, const char* suffix);
// Folder part, the stem without its first `first` and last `last` characters, extension; when
// first + last reaches the stem's length the name is the extension alone.
char* StrippedName(const char* path, unsigned first, unsigned last);

enum : int {
  RenumberNameLimit = 15,         // characters of a renumbered file name (number and extension)
  RenumberLargestNumber = 2147483647,
};
enum RenumberResult : int {
  RenumberMade = 0,
  RenumberNumberTooLarge,  // offset + index does not fit a signed 32-bit number
  RenumberNameTooLong,     // number and extension take more than RenumberNameLimit characters
  RenumberNoMemory,
};
// Minimum digits of the numbers for `count` files: 5 from 10000, 4 from 1000, else 3.
int RenumberDigits(int count);
// Sorts `paths` (null entries last) by CompareListTexts, the order renumbering gives numbers in.
void SortForRenumbering(char** paths, int count);
// `folder` joined with the number offset + index, zero-padded to RenumberDigits(count), and the
// extension of `path` (its case kept). `*newPath` is the heap result, null unless RenumberMade.
RenumberResult RenumberedName(const char* folder, const char* path, unsigned offset, int index, int count,
                              char** newPath);
