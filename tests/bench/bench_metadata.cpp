// Benchmark: reading the metadata rows (image data, EXIF, XMP) of every file of a folder that holds
// the photo corpus many times over, against `exiftool -n -s` and `exiv2 -pa` on the same files in
// the same run. Prints each time and the ratios. Usage: bench_metadata [COPIES] [CORPUS_DIR]
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "jpeg/image_data.h"
#include "bench_corpus.h"
#include "jpeg/jpeg_file.h"
#include "metadata/load_jpeg_file.h"
#include "uikit/texts.h"

namespace fs = std::filesystem;

namespace {
double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The rows as the metadata pane builds them; returns the number of text bytes to keep the work.
size_t readRows(const std::string& path) {
  JpegFile* file = createJpegFile();
  file->codePage = CodePageWestern;
  loadJpegFile(file, path.c_str(), true, true);
  size_t bytes = 0;
  ImageDataRow image[ImageDataRowMax];
  int n = imageDataRows(file, image);
  for (int i = 0; i < n; ++i)
    bytes += std::char_traits<char>::length(LoadText(image[i].labelId)) + std::char_traits<char>::length(imageDataRowValue(&image[i]));
  for (int list = 0; list < 2; ++list) {
    for (int i = 0; i < file->rowCount[list]; ++i) {
      const PropertyRow& row = file->rows[list][i];
      const char* name = row.name ? row.name : LoadText(1000 + row.nameId);
      bytes += std::char_traits<char>::length(name) + std::char_traits<char>::length(row.value);
    }
  }
  destroyJpegFile(file);
  return bytes;
}

bool toolPresent(const char* name) {
  std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

double timeCommand(const std::string& command) {
  auto started = std::chrono::steady_clock::now();
  int status = std::system(command.c_str());
  double t = seconds(std::chrono::steady_clock::now() - started);
  if (status == -1) return -1;
  return t;
}
}  // namespace

int main(int argc, char** argv) {
  int copies = argc > 1 ? std::atoi(argv[1]) : 300;
  fs::path corpus = argc > 2 ? fs::path(argv[2]) : benchCorpusFolder();
  std::vector<fs::path> originals = benchCorpusPhotos(corpus);
  std::error_code ec;
  if (originals.empty()) {
    std::fprintf(stderr, "bench_metadata: no JPEG files in %s\n", corpus.string().c_str());
    return 1;
  }
  fs::path folder = fs::temp_directory_path() / ("qm_bench_metadata_" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::vector<std::string> files;
  for (int c = 0; c < copies; ++c) {
    for (size_t i = 0; i < originals.size(); ++i) {
      fs::path target = folder / (std::to_string(c) + "_" + std::to_string(i) + ".jpg");
      fs::create_hard_link(originals[i], target, ec);  // same bytes, own path; copy when linking fails
      if (ec) fs::copy_file(originals[i], target, ec);
      files.push_back(target.string());
    }
  }
  std::printf("%zu files (%zu corpus files x %d)\n", files.size(), originals.size(), copies);
  std::string quoted = "'" + folder.string() + "'";
  std::system(("cat " + quoted + "/* > /dev/null").c_str());  // warm the page cache

  size_t sink = 0;
  auto started = std::chrono::steady_clock::now();
  for (const std::string& f : files) sink += readRows(f);
  double ours = seconds(std::chrono::steady_clock::now() - started);
  std::printf("quillmark     %8.3f s  (%zu bytes of row text)\n", ours, sink);

  if (toolPresent("exiftool")) {
    double t = timeCommand("exiftool -n -s -q " + quoted + " > /dev/null 2>&1");
    std::printf("exiftool -n -s %7.3f s  ratio %.1fx (goal 50x)\n", t, t / ours);
  } else {
    std::printf("exiftool not installed: no comparison\n");
  }
  if (toolPresent("exiv2")) {
    double t = timeCommand("find " + quoted + " -name '*.jpg' -print0 | xargs -0 exiv2 -pa > /dev/null 2>&1");
    std::printf("exiv2 -pa     %8.3f s  ratio %.1fx (goal 2x)\n", t, t / ours);
  } else {
    std::printf("exiv2 not installed: no comparison\n");
  }
  fs::remove_all(folder, ec);
  return 0;
}
