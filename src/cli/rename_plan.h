// The plan of a batch rename on the command line, made before any file moves: every new name,
// the clashes that stop the whole rename, and the renames carried out all or not at all.
#pragma once
#include <string>
#include <vector>

struct RenameMove {
  std::string from;  // the file as named on the command line
  std::string to;    // its new path, in the same folder
};

struct RenamePlan {
  std::vector<RenameMove> moves;    // set by the caller: every file whose name changes
  std::vector<std::string> clashes; // set by findRenameClashes: one line each, empty when none
  bool throughTemporaryNames;       // set by findRenameClashes: a new name is now another file's of the set
};

// Fills plan->clashes: two new names that are one path, or a new name that an existing file
// outside the moving files already has. A new name held by a file of the set that moves away
// (renumbering, trading places) or by the file itself in another letter case (the file systems
// of Windows) is no clash: existing files are compared by identity, not by name; such a plan
// goes through temporary names. `keeping` are the files of the command whose names stay.
void findRenameClashes(RenamePlan* plan, const std::vector<std::string>& keeping);

// Renames every file of a plan without clashes: straight to its new name, or first each to a
// free temporary name beside it and then each to its new name. True when every file has its new
// name. When one rename fails, the names changed so far are put back and *failure says which
// rename failed and why (and which file could not be put back, if any).
bool carryOutRenames(const RenamePlan& plan, std::string* failure);
