// The rename rules on Win32: each step computes the new path with the portable rules and runs
// the rename loop (RenameWithoutReplacing; Retry tries again, Ignore keeps the name, Abort ends
// the walk after this file).
#include "commands/win32/rename_files.h"

#include <windows.h>

#include <string>
#include <vector>

#include "batch/batch_text.h"
#include "batch/date_names.h"
#include "batch/new_name_check.h"
#include "batch/rename_rules.h"
#include "batch/win32/capture_date_win32.h"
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

// The rename by capture date: the plan of the whole selection, in the walk's order.
struct DatePlan {
  const char* format;
  std::vector<DateNameTarget> targets;  // one per path, in the walk's order
};

void planByDate(char** paths, int count, void* context) {
  DatePlan* plan = static_cast<DatePlan*>(context);
  std::vector<int> dated;  // indices of the paths with a time, as planned
  std::vector<DateNameTarget> timed;
  plan->targets.assign(static_cast<size_t>(count), DateNameTarget{"", CalendarTime{}, "", DateNameMade});
  for (int i = 0; i < count; ++i) {
    CalendarTime time;
    if (!paths[i] || CaptureDateWin32(paths[i], &time) == CaptureDateNone) {
      plan->targets[i].result = DateNameNoTime;
      continue;
    }
    timed.push_back(DateNameTarget{paths[i], time, "", DateNameMade});
    dated.push_back(i);
  }
  PlanDateNames(plan->format, timed.data(), static_cast<int>(timed.size()), PathExistsWin32, nullptr);
  for (size_t k = 0; k < dated.size(); ++k) plan->targets[dated[k]] = timed[k];
}

bool dateStep(const char* path, int index, int, void* context) {
  const DateNameTarget& target = static_cast<DatePlan*>(context)->targets[index];
  switch (target.result) {
    case DateNameMade:
      if (target.newPath == path) return true;  // already so named: nothing to do
      return renameLoop(path, DuplicateText(target.newPath.c_str()));
    case DateNameEmpty: return AskAboutFile(path, TextDateNameEmpty, MB_OKCANCEL) != AnswerStop;
    case DateNameTooLong: return AskAboutFile(path, TextDateNameTooLong, MB_OKCANCEL) != AnswerStop;
    case DateNameNoTime: break;
  }
  return AskAboutFile(path, TextCaptureTimeUnread, MB_OKCANCEL) != AnswerStop;
}

}  // namespace

bool NameFilesByDate(const char* format) {
  DatePlan plan = {format, {}};
  return RunOnFileList(dateStep, &plan, false, planByDate);
}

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
