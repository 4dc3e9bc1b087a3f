// The four batch rename rules over the file list's targets (the selected files, or all files of
// the current folder when none is selected): extension case, renumbering, prefix or suffix, and
// stripping characters. Each file is renamed in place and never onto an existing file; a
// failure asks Abort/Retry/Ignore. Each returns false only when nothing was done at all.
#pragma once

bool ChangeExtensionCase(bool toLower);
bool RenumberFiles(unsigned offset);
bool AddPrefixSuffix(const char* prefix, const char* suffix);
bool StripCharacters(unsigned first, unsigned last);
// Renames every target by its capture date in `format` (batch/date_names.h): the names of the
// whole selection are planned first, so that photographs of one second are numbered and no name
// of another file is taken; then each file is renamed as the other rules do.
bool NameFilesByDate(const char* format);
