// Makes at build time what the tests ask of the reference tools, for the Windows build whose
// tests run under Wine, where cjpeg, djpeg, convert and perl cannot run: every test picture coded
// as the decoder tests code it, djpeg's decodes of each file so made and of every photograph of
// the given folders, and the XMP oracle's answers for the photographs the XMP tests name, each
// kept under recordedOutputName() with its exit status.
// Usage: make_reference_outputs OUTPUT_FOLDER [PHOTO_FOLDER...]   (a host program, never run under Wine)
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "display/test_pictures.h"
#include "file_bytes.h"
#include "reference_tools.h"
#include "xmp/xmp_oracle.h"

namespace fs = std::filesystem;

namespace {

// One test picture coded by a tool, as a test asks for it.
struct Coded {
  const char* tool;
  const char* options;
  int width, height, channels;
  bool noise;  // the grey noise picture (seed 3) in place of the test picture
};

// The calls of jpeg_decoder_test, preview_bitmap_test, histogram_test and decoder_accuracy_test
// (its synthetic files come from SyntheticFixtures). A test asking for another one fails under
// Wine and names what to add here.
const Coded CodedCalls[] = {
    {"cjpeg", "-sample 2x2", 64, 48, 3, false},
    {"cjpeg", "-arithmetic", 64, 48, 3, false},
    {"cjpeg", "-sample 2x2", 101, 37, 3, false},
    {"cjpeg", "-grayscale", 5, 3, 1, false},
    {"cjpeg", "-sample 2x2", 5, 4, 3, false},
    {"cjpeg", "-sample 2x2", 64, 64, 3, false},
    {"cjpeg", "-progressive -sample 2x2", 64, 64, 3, false},
    {"cjpeg", "-grayscale", 64, 64, 3, false},
    {"cjpeg", "-sample 2x2 -restart 1", 128, 128, 3, false},
    {"cjpeg", "-grayscale -quality 100", 203, 141, 3, false},
    {"cjpeg", "-grayscale -quality 100 -restart 1", 203, 141, 3, false},
    {"cjpeg", "-grayscale -quality 60 -optimize", 203, 141, 3, false},
    {"cjpeg", "-quality 100", 203, 141, 1, true},
    {"cjpeg", "-quality 100 -optimize -restart 2", 203, 141, 1, true},
    {"cjpeg", "-sample 2x2", 101, 80, 3, false},
    {"cjpeg", "-grayscale", 5, 9, 1, false},
    {"cjpeg", "-sample 2x2", 33, 17, 3, false},
};

struct Recorder {
  std::string folder;
  std::string work;
  int made = 0;
  int failed = 0;

  // Runs the tool on `input` and keeps its output and status; the output's path, "" without one.
  std::string record(const std::string& tool, const std::string& options, const std::string& input,
                     const std::string& extension) {
    std::string output = work + "/output" + extension;
    std::error_code ec;
    fs::remove(output, ec);
    bool ok = runReferenceTool(tool, options, input, output);
    std::string name = folder + "/" + recordedOutputName(tool, options, readFileBytes(input));
    std::vector<unsigned char> out = readFileBytes(output);
    if (!out.empty() && !writeFileBytes(name, out)) ++failed;
    std::string status = ok ? "0\n" : "1\n";
    if (!writeFileBytes(name + ".status", std::vector<unsigned char>(status.begin(), status.end()))) ++failed;
    ++made;
    return out.empty() ? std::string() : name;
  }

  // djpeg's decodes of a JPEG file at every scale, and as grey at full size when asked.
  void decodes(const std::string& jpeg, bool grey) {
    for (int scale : {1, 2, 4, 8}) record("djpeg", djpegOptions(scale, false), jpeg, ".pnm");
    if (grey) record("djpeg", djpegOptions(1, true), jpeg, ".pnm");
  }

  // Codes a picture and records djpeg's decodes of the result.
  void code(const std::string& tool, const std::string& options, const RasterImage& picture) {
    std::string source = work + "/source.pnm";
    if (!writePnm(source, picture)) {
      ++failed;
      return;
    }
    std::string jpeg = record(tool, options, source, ".jpg");
    if (!jpeg.empty()) decodes(jpeg, picture.channels == 3);
  }
};

std::vector<std::string> photographsIn(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return files;
  for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (ec) break;
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (it->is_regular_file(ec) && (ext == ".jpg" || ext == ".jpeg")) files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_reference_outputs OUTPUT_FOLDER [PHOTO_FOLDER...]\n");
    return 2;
  }
  for (const char* tool : {"cjpeg", "djpeg", "convert"}) {
    if (!toolAvailable(tool)) {
      std::fprintf(stderr, "make_reference_outputs: %s is needed\n", tool);
      return 1;
    }
  }
  // The XMP oracle is recorded when perl has exiftool's library; its tests skip under Wine without.
  const bool oracle = runTool("perl -MImage::ExifTool -e 1");
  Recorder r;
  r.folder = argv[1];
  r.work = r.folder + "/work";
  std::error_code ec;
  fs::remove_all(r.folder, ec);
  fs::create_directories(r.work, ec);

  for (const Coded& c : CodedCalls) {
    r.code(c.tool, c.options, c.noise ? makeNoisePicture(c.width, c.height, 3)
                                      : makeTestPicture(c.width, c.height, c.channels));
  }
  for (const char* options : ParallelCjpegOptions)
    r.code("cjpeg", options, makeTexturedPicture(ParallelPictureWidth, ParallelPictureHeight));
  for (const SyntheticFixture& f : SyntheticFixtures) {
    r.code(f.cjpeg ? "cjpeg" : "convert", f.cjpeg ? f.cjpeg : f.magick,
           makeTestPicture(f.width, f.height, f.channels));
  }
  // The four-component files: ImageMagick's CMYK file read as YCCK (Adobe transform 2) and as
  // plain CMYK (0), each also read back by ImageMagick.
  std::string source = r.work + "/source.ppm";
  writePnm(source, makeTestPicture(96, 64, 3));
  std::string cmyk = r.record("convert", "-colorspace CMYK -quality 95", source, ".jpg");
  std::vector<unsigned char> bytes = readFileBytes(cmyk);
  size_t transformAt = adobeTransformAt(bytes);
  for (int transform : {2, 0}) {
    if (!transformAt) break;
    bytes[transformAt] = (unsigned char)transform;
    std::string four = r.work + "/four.jpg";
    writeFileBytes(four, bytes);
    r.record("convert", "-colorspace sRGB", four, ".ppm");
  }
  for (int i = 2; i < argc; ++i) {
    for (const std::string& photo : photographsIn(argv[i])) r.decodes(photo, false);
    for (const char* name : corpusWithXmp) {
      std::string photo = std::string(argv[i]) + "/" + name;
      if (oracle && fs::is_regular_file(photo, ec)) r.record("perl", oracleScript, photo, ".txt");
    }
  }

  fs::remove_all(r.work, ec);
  if (r.failed) {
    std::fprintf(stderr, "make_reference_outputs: %d outputs could not be written\n", r.failed);
    return 1;
  }
  // The tools whose answers are here, for toolAvailable() under Wine.
  std::string complete = std::string("cjpeg djpeg convert") + (oracle ? " perl" : "") + "\n";
  writeFileBytes(r.folder + "/complete", std::vector<unsigned char>(complete.begin(), complete.end()));
  std::printf("make_reference_outputs: %d outputs in %s\n", r.made, r.folder.c_str());
  return 0;
}
