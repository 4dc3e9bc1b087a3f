// The photographs a benchmark measures: every .jpg and .jpeg file under the corpus folder, sorted,
// the folder named by QM_CORPUS_DIR when set, else the corpus beside the source tree.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

inline std::filesystem::path benchCorpusFolder() {
  const char* fromEnv = std::getenv("QM_CORPUS_DIR");
  return std::filesystem::path(fromEnv && *fromEnv ? fromEnv : QM_DEFAULT_CORPUS);
}

inline std::vector<std::filesystem::path> benchCorpusPhotos(const std::filesystem::path& corpus) {
  std::vector<std::filesystem::path> photos;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(corpus, ec)) {
    const std::string ext = e.path().extension().string();
    if (e.is_regular_file() && (ext == ".jpg" || ext == ".jpeg")) photos.push_back(e.path());
  }
  std::sort(photos.begin(), photos.end());
  return photos;
}
