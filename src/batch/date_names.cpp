// The plan of a rename by capture date. What is hard: the numbers depend on the whole set (the
// order of the old names within each new name) and on the files already in the folder, so the
// plan is made once for all targets, with names compared as Windows compares them.
#include "batch/date_names.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "batch/batch_text.h"
#include "batch/download_rules.h"
#include "batch/rename_rules.h"

namespace {

// The key under which Windows holds a name: ASCII letters in lower case.
std::string nameKey(const std::string& path) {
  std::string key = path;
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

struct Planned {
  int index;              // into the targets
  std::string head;       // folder part and formatted name, without the extension
  std::string extension;  // the old extension, from its dot
  std::string stem;       // the old name without its extension: the order within one name
  std::string key;        // nameKey of head and extension: the targets of one name
};

// Old names in the list's order, the name before its extension ("x" before "x-1").
bool byOldName(const Planned& a, const Planned& b, const DateNameTarget* targets) {
  const int stems = CompareListTexts(a.stem.c_str(), b.stem.c_str());
  if (stems != 0) return stems < 0;
  const int paths = CompareListTexts(targets[a.index].path.c_str(), targets[b.index].path.c_str());
  return paths != 0 ? paths < 0 : targets[a.index].path < targets[b.index].path;
}

}  // namespace

std::string NumberedName(const std::string& path, unsigned number) {
  const RenameParts parts = SplitRenamePath(path.c_str());
  return path.substr(0, parts.dot) + "-" + std::to_string(number) + path.substr(parts.dot);
}

void PlanDateNames(const char* format, DateNameTarget* targets, int count, PathExistsTest exists, void* user) {
  std::vector<Planned> planned;
  std::set<std::string> members;  // the present paths of the targets that move
  std::set<std::string> given;    // names given, and the names kept
  for (int i = 0; i < count; ++i) {
    DateNameTarget& t = targets[i];
    t.newPath.clear();
    const RenameParts parts = SplitRenamePath(t.path.c_str());
    const size_t nameStart = static_cast<size_t>(FileNamePart(t.path.c_str()) - t.path.c_str());
    const std::string stem = t.path.substr(nameStart, parts.dot - nameStart);
    const std::string extension = t.path.substr(parts.dot);
    char name[DateNameLimit + 1];
    const bool whole = FormatTimeName(format, t.time, stem.c_str(), name, DateNameLimit);
    t.result = !whole || std::strlen(name) + extension.size() > DateNameLimit ? DateNameTooLong
               : name[0] == 0                                                 ? DateNameEmpty
                                                                              : DateNameMade;
    if (t.result != DateNameMade) {
      given.insert(nameKey(t.path));
      continue;
    }
    const std::string head = t.path.substr(0, nameStart) + name;
    planned.push_back(Planned{i, head, extension, stem, nameKey(head + extension)});
    members.insert(nameKey(t.path));
  }
  // One name's targets side by side, in the order of their old names.
  std::sort(planned.begin(), planned.end(), [&](const Planned& a, const Planned& b) {
    return a.key != b.key ? a.key < b.key : byOldName(a, b, targets);
  });
  unsigned number = 0;  // the next number of the name at hand: the numbers rise with the old names
  for (size_t k = 0; k < planned.size(); ++k) {
    const Planned& p = planned[k];
    DateNameTarget& t = targets[p.index];
    if (k == 0 || planned[k - 1].key != p.key) number = 0;
    for (;; ++number) {
      const std::string candidate = number == 0 ? p.head + p.extension : p.head + "-" + std::to_string(number) + p.extension;
      const std::string key = nameKey(candidate);
      if (given.count(key)) continue;
      if (!members.count(key) && exists && exists(user, candidate.c_str())) continue;  // a file outside the set
      const size_t nameLength = std::strlen(FileNamePart(candidate.c_str()));
      if (nameLength > static_cast<size_t>(DateNameLimit)) {
        t.result = DateNameTooLong;
        break;
      }
      given.insert(key);
      t.newPath = candidate;
      ++number;
      break;
    }
  }
}
