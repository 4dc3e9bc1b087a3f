// Locates the photo corpus (or its stand-ins), the source and the build folder for tests, and makes
// scratch folders. Under Wine the Unix paths (environment and build) are reached through drive Z:.
#include "test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Turns a Unix path from the environment into one this build can open.
std::string hostPath(std::string p) {
#ifdef _WIN32
  if (!p.empty() && p[0] == '/') {
    // "/home/a" becomes "Z:\home\a"; a path that does not begin with a slash passes unchanged.
    std::replace(p.begin(), p.end(), '/', '\\');
    p = "Z:" + p;
  }
#endif
  return p;
}

std::string envPath(const char* name) {
  const char* v = std::getenv(name);
  // An unset variable and an empty one both give "", which callers treat as absent.
  return v && *v ? hostPath(v) : std::string();
}

// The folder named by the environment variable, else the one the build compiled in.
std::string folderFromEnvOrBuild(const char* name, const char* builtIn) {
  std::string fromEnv = envPath(name);
  return fromEnv.empty() ? hostPath(builtIn) : fromEnv;
}

}  // namespace

std::string corpusDir() {
  static const std::string dir = [] {
    std::vector<std::string> candidates;
    std::string fromEnv = envPath("QM_CORPUS_DIR");
    if (!fromEnv.empty()) candidates.push_back(fromEnv);
    const std::string src = sourceDir();
    candidates.push_back((fs::path(src) / ".." / "shared" / "corpus").string());
    candidates.push_back((fs::path(src) / "shared" / "corpus").string());
    // Without the corpus: the stand-in photographs the build made (tests/support/CMakeLists.txt).
    candidates.push_back((fs::path(buildDir()) / "stand-in-corpus").string());
    for (const auto& c : candidates) {
      std::error_code ec;
      if (fs::is_directory(c, ec)) return fs::weakly_canonical(c, ec).string();
    }
    return std::string();
  }();
  return dir;
}

std::string corpusFile(const std::string& relative) {
  std::string dir = corpusDir();
  // Only the folder is known to exist here; the file itself is not checked.
  return dir.empty() ? std::string() : (fs::path(dir) / relative).string();
}

std::vector<std::string> corpusJpegFiles() {
  std::vector<std::string> files;
  std::string dir = corpusDir();
  if (dir.empty()) return files;
  std::error_code ec;
  // With an error code instead of exceptions, a folder that cannot be opened yields the end
  // iterator and so an empty list.
  for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (ec) break;
    if (!it->is_regular_file(ec)) continue;
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".jpg" || ext == ".jpeg") files.push_back(it->path().string());
  }
  // Directory order is unspecified; sorting gives tests the same sequence on each run.
  std::sort(files.begin(), files.end());
  return files;
}

std::string sourceDir() { return folderFromEnvOrBuild("QM_SOURCE_DIR", QM_TEST_SOURCE_DIR); }

std::string buildDir() { return folderFromEnvOrBuild("QM_BINARY_DIR", QM_TEST_BUILD_DIR); }

std::string scratchDir() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test there is no test info, and the folder is called "scratch".
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "scratch";
  // Parameterized test names contain slashes, which would create nested folders:
  // "All/Suite.Case/0" becomes "All_Suite.Case_0".
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
  fs::path dir = fs::path(buildDir()) / "test-scratch" / name;
  std::error_code ec;
  // A second call in the same test returns the same path and deletes what the first call's user
  // put there.
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  return dir.string();
}
