// The copies of a download planned before the first one is made: each photograph's destination,
// the ones already there (a file of the same name with the same bytes), and, when both of two
// same-named photographs are kept, the numbered name of the second ("IMG_0001-1.JPG").
#pragma once
#include <string>
#include <vector>

#include "batch/batch_text.h"

enum DownloadCopyKind : int {
  DownloadCopyNew,           // copy to `destination`, a name no file has
  DownloadCopyAlreadyThere,  // `destination` holds (or the copy of an earlier photograph will hold) these bytes
  DownloadCopyNameTaken,     // `destination` is a file of other bytes (only without keepBoth)
};

struct DownloadCopy {
  // Set by the caller.
  std::string source;       // the photograph on the card
  std::string destination;  // the folder of its day (or of the download) and its own file name
  // Set by PlanDownloadCopies.
  DownloadCopyKind kind;
};

// Plans the copies in list order. A destination that an existing file or an earlier copy of this
// download holds is already there when it holds the same bytes; otherwise, with `keepBoth`, the
// photograph goes to the first of name-1, name-2, ... (before the extension) that no file and no
// earlier copy has, or that already holds its bytes; without it the name is taken. `exists`
// answers for the file system. A copy without a source or a destination stays DownloadCopyNew,
// untouched.
void PlanDownloadCopies(std::vector<DownloadCopy>* copies, bool keepBoth, PathExistsTest exists, void* user);
