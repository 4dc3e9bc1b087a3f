// The whole-or-nothing batch rename of the command line. What is hard: new names may be names
// the set holds now (renumbering 001..012 by one), so such a plan moves every file to a temporary
// name first; and a failure half way must leave the folder as it was, so every step is recorded
// and undone in reverse order.
#include "cli/rename_plan.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "cli/cli_files.h"

namespace fs = std::filesystem;

namespace {
// The key under which two paths are one name: absolute and normalized (and, on Windows, in one
// letter case, as the file system compares names).
std::string pathKey(const std::string& path) {
  std::error_code ec;
  std::string key = fs::absolute(fs::path(path), ec).lexically_normal().string();
#ifdef _WIN32
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
#endif
  return key;
}

bool existsAsEntry(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// A name beside `path` that nothing has: "<path>.~qmren<n>.tmp".
std::string freeTemporaryName(const std::string& path, unsigned* counter) {
  for (;;) {
    const std::string name = path + ".~qmren" + std::to_string((*counter)++) + ".tmp";
    if (!existsAsEntry(name)) return name;
  }
}

struct Step {
  std::string from, to;
};

// Renames the steps taken so far back, newest first; the first that cannot be undone is named.
void undo(const std::vector<Step>& done, std::string* failure) {
  for (auto step = done.rbegin(); step != done.rend(); ++step) {
    std::string why;
    if (!cliRenameWithoutReplacing(step->to, step->from, &why))
      *failure += "; " + step->to + " could not be named " + step->from + " again: " + why;
  }
}

// One step of the plan, recorded; false (with everything undone) when it fails.
bool step(const std::string& from, const std::string& to, std::vector<Step>* done, std::string* failure) {
  std::string why;
  if (cliRenameWithoutReplacing(from, to, &why)) {
    done->push_back(Step{from, to});
    return true;
  }
  *failure = "cannot rename " + from + " to " + to + ": " + why;
  undo(*done, failure);
  *failure += done->empty() ? "; nothing was renamed" : "; the names already changed were put back";
  return false;
}
}  // namespace

void findRenameClashes(RenamePlan* plan, const std::vector<std::string>& keeping) {
  plan->clashes.clear();
  plan->throughTemporaryNames = false;
  std::set<CliFileIdentity> moving;
  for (const RenameMove& m : plan->moves) {
    CliFileIdentity id;
    std::string why;
    if (cliFileIdentity(m.from, &id, &why)) moving.insert(id);
  }
  std::map<std::string, const RenameMove*> taken;  // new names so far
  for (const std::string& k : keeping) taken.emplace(pathKey(k), nullptr);
  for (const RenameMove& m : plan->moves) {
    const auto placed = taken.emplace(pathKey(m.to), &m);
    if (!placed.second) {
      const RenameMove* other = placed.first->second;
      plan->clashes.push_back(m.to + ": the new name of " + m.from + " and of " +
                              (other ? other->from : m.to + " itself, which keeps its name"));
      continue;
    }
    if (!existsAsEntry(m.to)) continue;
    CliFileIdentity id;
    std::string why;
    if (cliFileIdentity(m.to, &id, &why) && moving.count(id)) {
      plan->throughTemporaryNames = true;  // a file of the set now, or this file in another letter case
    } else {
      plan->clashes.push_back(m.to + ": the new name of " + m.from + " is an existing file");
    }
  }
}

bool carryOutRenames(const RenamePlan& plan, std::string* failure) {
  std::vector<Step> done;
  if (!plan.throughTemporaryNames) {
    for (const RenameMove& m : plan.moves)
      if (!step(m.from, m.to, &done, failure)) return false;
    return true;
  }
  unsigned counter = 0;
  std::vector<std::string> temporary;
  for (const RenameMove& m : plan.moves) {
    temporary.push_back(freeTemporaryName(m.from, &counter));
    if (!step(m.from, temporary.back(), &done, failure)) return false;
  }
  for (size_t i = 0; i < plan.moves.size(); ++i)
    if (!step(temporary[i], plan.moves[i].to, &done, failure)) return false;
  return true;
}
