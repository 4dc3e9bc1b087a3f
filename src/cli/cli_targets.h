// The files a command works on from its FILE arguments: a folder stands for its JPEG files, by the
// file list's rule of extensions, and with -r for those of all folders below it too.
#pragma once
#include <string>
#include <vector>

// Removes "-r" and "--recursive" from `args`; true when there was one.
bool takeRecursiveOption(std::vector<std::string>* args);

// `arguments` with every folder among them replaced by its JPEG files (a name whose extension
// from its last dot is .jpg or .jpeg in any letter case; folders, links to folders and other
// entries left out) in name order (CompareListTexts); with `recursive`, after a folder's own files
// those of each sub-folder in name order, descending (a link to a folder is not followed). Other
// arguments stay as they are, for the command to check. A folder that cannot be read is reported
// on stderr and adds one to *failures.
std::vector<std::string> expandCliTargets(const std::vector<std::string>& arguments, bool recursive, int* failures);

// For each of `paths`, its place among the paths of its own folder (the part before the name):
// its index there in the order given and how many there are. Numbering starts again per folder.
struct CliFolderPlace {
  int index;
  int count;
};
std::vector<CliFolderPlace> placesInFolders(const std::vector<char*>& paths);

// Copies standard input (read as bytes) into a temporary file of its own and returns its path,
// for a command given "-"; "" with the reason in `why` when it cannot. The caller removes it.
std::string copyStandardInput(std::string* why);
