// The rename rules on Win32: each step computes the new path with the portable rules and runs
// the rename loop (RenameWithoutReplacing; Retry tries again, Ignore keeps the name, Abort ends
// the walk after this file).
#include "commands/win32/rename_files.h"

#include <windows.h>

#include "batch/batch_text.h"
#include "batch/new_name_check.h"
#include "batch/rename_rules.h"
#include "batch/win32/file_rename.h"
#include "commands/win32/file_list_batch.h"
#include "resources/text_ids.h"
#include "shell/win32/shell_state.h"

namespace {


// Renames `path` to `newPath` (freed here); false when the user chose Abort. A null new path
// (no memory) skips the file silently. A new name that is no file name in the file's folder
// (it would move the file, or Windows cannot give it) is never tried: its box is text 766.
bool renameLoop(const char* path, char* newPath) {
  if (!newPath) return true;
  bool goOn = true;
  const bool plain = NewNameStaysInFolder(path, newPath);
  while (!plain || !RenameWithoutReplacing(path, newPath)) {
    const BatchAnswer answer = AskAboutFile(path, plain ? TextCannotRename : TextNameNotAllowed, MB_ABORTRETRYIGNORE);
    if (answer == AnswerRetry) continue;
    goOn = answer != AnswerStop;
    break;
  }
  FreeAndClear(&newPath);
  return goOn;
}

bool extensionCaseStep(const char* path, int, int, void* toLower) {
  return renameLoop(path, ExtensionCaseName(path, *static_cast<bool*>(toLower)));
}

bool renumberStep(const char* path, int index, int count, void* offset) {
  char* newPath = nullptr;
  switch (RenumberedName(CurrentFolder, path, *static_cast<unsigned*>(offset), index, count, &newPath)) {
    case RenumberMade: return renameLoop(path, newPath);
    case RenumberNumberTooLarge: return AskAboutFile(path, TextNumberTooLarge, MB_OKCANCEL) != AnswerStop;
    case RenumberNameTooLong: return AskAboutFile(path, TextNameTooLong, MB_OKCANCEL) != AnswerStop;
    case RenumberNoMemory: break;
  }
  return true;
}

struct Affixes {
  const char* prefix;
  const char* suffix;
};

bool affixStep(const char* path, int, int, void* affixes) {
  const Affixes* a = static_cast<Affixes*>(affixes);
  return renameLoop(path, AffixedName(path, a->prefix, a->suffix));
}

struct StripCounts {
  unsigned first, last;
};

bool stripStep(const char* path, int, int, void* counts) {
  const StripCounts* c = static_cast<StripCounts*>(counts);
  return renameLoop(path, StrippedName(path, c->first, c->last));
}

}  // namespace

bool ChangeExtensionCase(bool toLower) { return RunOnFileList(extensionCaseStep, &toLower); }

bool RenumberFiles(unsigned offset) { return RunOnFileList(renumberStep, &offset, true); }

bool AddPrefixSuffix(const char* prefix, const char* suffix) {
  if (!prefix && !suffix) return false;
  Affixes affixes = {prefix, suffix};
  return RunOnFileList(affixStep, &affixes);
}

bool StripCharacters(unsigned first, unsigned last) {
  StripCounts counts = {first, last};
  return RunOnFileList(stripStep, &counts);
}
