// Test helpers for locating the photo corpus, the source and build folders, and making
// scratch folders. Works in both builds (paths are plain 8-bit strings).
#pragma once
#include <string>
#include <vector>

#include "file_bytes.h"

// The folder of photographs ("" when absent). Looks at $QM_CORPUS_DIR, then at shared/corpus
// beside the source tree, then at the stand-in photographs the build makes without it
// (stand-in-corpus in the build folder: the corpus's file names with what the tests read).
std::string corpusDir();
// Full path of a corpus file; "" when the corpus folder is absent.
std::string corpusFile(const std::string& relative);
// Every *.jpg file of the corpus (recursively), sorted; empty when absent.
std::vector<std::string> corpusJpegFiles();
// The source tree (QM_SOURCE_DIR from ctest, else the one this build was configured from).
std::string sourceDir();
// The build folder (QM_BINARY_DIR from ctest or a script, else the one this program was built
// in), never the current directory: a test program started by hand from any folder writes only
// under its build folder.
std::string buildDir();
// A fresh, empty scratch folder under the build folder named after the running test.
std::string scratchDir();

// Skips the current test with a clear message when neither the corpus nor its stand-ins are there.
#define QM_REQUIRE_CORPUS()                                                                        \
  do {                                                                                             \
    if (corpusDir().empty())                                                                       \
      GTEST_SKIP() << "photo corpus not found (set QM_CORPUS_DIR), and no stand-in photographs made " \
                      "(they need ImageMagick and exiftool at build time)";                        \
  } while (0)
