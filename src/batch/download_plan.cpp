// The plan of a download's copies. What is hard: a name may be held on disk (an earlier download)
// or by an earlier photograph of this very download that is not yet copied, and "already there"
// must be judged against the bytes that will be there: the file's, or that photograph's.
#include "batch/download_plan.h"

#include <map>

#include "batch/date_names.h"
#include "batch/same_file_bytes.h"

void PlanDownloadCopies(std::vector<DownloadCopy>* copies, bool keepBoth, PathExistsTest exists, void* user) {
  std::map<std::string, const std::string*> given;  // destination -> the source copied there in this download
  for (DownloadCopy& copy : *copies) {
    copy.kind = DownloadCopyNew;
    if (copy.source.empty() || copy.destination.empty()) continue;  // no photograph here (its path was lost)
    const std::string bare = copy.destination;
    for (unsigned number = 1;; ++number) {
      const auto earlier = given.find(copy.destination);
      const bool heldByEarlier = earlier != given.end();
      if (!heldByEarlier && !(exists && exists(user, copy.destination.c_str()))) {
        copy.kind = DownloadCopyNew;
        given.emplace(copy.destination, &copy.source);
        break;
      }
      const std::string& holder = heldByEarlier ? *earlier->second : copy.destination;
      if (SameFileBytes(copy.source.c_str(), holder.c_str())) {
        copy.kind = DownloadCopyAlreadyThere;
        break;
      }
      if (!keepBoth) {
        copy.kind = DownloadCopyNameTaken;
        break;
      }
      copy.destination = NumberedName(bare, number);
    }
  }
}
