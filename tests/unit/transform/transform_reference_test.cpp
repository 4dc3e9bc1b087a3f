// The transforms against jpegtran: quantized coefficients read through libjpeg from our output and
// from jpegtran's for the same command, for cjpeg photographs of every sampling, with restart
// intervals and optimized tables, and trimmed on odd sizes as jpegtran -trim; and every corpus
// photograph transformed into a file djpeg reads without a warning. Native only; skips when the
// reference tools are missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jpeglib.h"
#include "metadata/load_jpeg_file.h"
#include "transform_fixture.h"

namespace {

bool haveTools() {
  return std::system("command -v jpegtran >/dev/null && command -v cjpeg >/dev/null && "
                     "command -v djpeg >/dev/null && command -v convert >/dev/null") == 0;
}
#define REQUIRE_TOOLS() \
  if (!haveTools()) GTEST_SKIP() << "jpegtran, cjpeg, djpeg or ImageMagick's convert not found"

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

struct Coefficients {
  bool ok = false;
  int width = 0, height = 0;
  std::vector<std::pair<int, int>> factors;       // h, v
  std::vector<std::vector<int16_t>> components;   // blocks in rows of width_in_blocks, natural order
};

struct QuietError {
  jpeg_error_mgr manager;
  bool failed = false;
};

Coefficients libjpegCoefficients(const std::string& path) {
  Coefficients result;
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return result;
  jpeg_decompress_struct info;
  QuietError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.emit_message = [](j_common_ptr, int) {};
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, in);
  jpeg_read_header(&info, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
  result.width = int(info.image_width);
  result.height = int(info.image_height);
  for (int c = 0; c < info.num_components; ++c) {
    jpeg_component_info* comp = &info.comp_info[c];
    result.factors.emplace_back(comp->h_samp_factor, comp->v_samp_factor);
    std::vector<int16_t> blocks;
    for (JDIMENSION row = 0; row < comp->height_in_blocks; ++row) {
      JBLOCKARRAY line = info.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&info), arrays[c], row, 1, FALSE);
      for (JDIMENSION column = 0; column < comp->width_in_blocks; ++column)
        blocks.insert(blocks.end(), line[0][column], line[0][column] + 64);
    }
    result.components.push_back(blocks);
  }
  result.ok = error.manager.num_warnings == 0;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(in);
  return result;
}

// djpeg decodes the file and says nothing on stderr.
bool decodesCleanly(const std::string& path) {
  std::string err = path + ".djpeg.txt";
  if (!run("djpeg -outfile /dev/null '" + path + "' 2>'" + err + "'")) return false;
  bool quiet = readFileBytes(err).empty();
  std::remove(err.c_str());
  return quiet;
}

struct Equivalent {
  const char* command;
  const char* jpegtran;
};
const Equivalent Equivalents[] = {{"mirror-x", "-flip horizontal"}, {"mirror-y", "-flip vertical"},
                                  {"rotate-right", "-rotate 90"},   {"rotate-180", "-rotate 180"},
                                  {"rotate-left", "-rotate 270"},   {"transpose", "-transpose"},
                                  {"transverse", "-transverse"}};

// Our command and jpegtran's equivalent on source (both trimmed or neither); the coefficients of both
// outputs, ours written to *oursPath.
void transformBoth(const Equivalent& e, const std::string& source, Coefficients* ours, Coefficients* theirs,
                   std::string* oursPath, bool trim = false) {
  *oursPath = scratchPath("ours.jpg");
  const std::string theirsPath = scratchPath("theirs.jpg");
  JpegError error = 0;
  ASSERT_TRUE(runTransform(e.command, source, *oursPath, &error, trim)) << "error " << error;
  ASSERT_TRUE(run(std::string("jpegtran ") + e.jpegtran + (trim ? " -trim" : "") + " -outfile '" + theirsPath +
                  "' '" + source + "'"));
  *ours = libjpegCoefficients(*oursPath);
  *theirs = libjpegCoefficients(theirsPath);
}

// Every equivalent on source, ours and jpegtran's (both trimmed or neither): the same size, sampling
// and coefficients, and ours read by djpeg without a warning.
void expectEveryTransformAsJpegtrans(const std::string& source, bool trim) {
  for (const Equivalent& e : Equivalents) {
    SCOPED_TRACE(e.command);
    std::string ours;
    Coefficients a, b;
    ASSERT_NO_FATAL_FAILURE(transformBoth(e, source, &a, &b, &ours, trim));
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(b.width, a.width);
    EXPECT_EQ(b.height, a.height);
    EXPECT_TRUE(a.factors == b.factors);
    EXPECT_TRUE(a.components == b.components);
    EXPECT_TRUE(decodesCleanly(ours));
  }
}

struct CjpegCase {
  const char* name;
  const char* cjpegOptions;
};

TEST(TransformReference, CoefficientsEqualJpegtransForEverySampling) {
  REQUIRE_TOOLS();
  std::string ppm = scratchPath("picture.ppm");
  ASSERT_TRUE(run("convert -seed 5 -size 96x64 plasma:fractal -attenuate 0.3 +noise Gaussian '" + ppm + "'"));
  const CjpegCase cases[] = {
      {"grey", "-grayscale"},
      {"4:4:4", "-sample 1x1"},
      {"4:2:2", "-sample 2x1"},
      {"4:2:0", "-sample 2x2"},
      {"4:4:0", "-sample 1x2"},
      {"luma 2x2, chroma 1x2", "-sample 2x2,1x2,1x2"},
      {"4:2:0 restart every 3 MCUs", "-sample 2x2 -restart 3B"},
      {"4:2:2 optimized tables", "-sample 2x1 -optimize"},
      {"grey optimized tables, restarts", "-grayscale -optimize -restart 1"},
  };
  for (const CjpegCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = scratchPath("source.jpg");
    ASSERT_TRUE(run(std::string("cjpeg -quality 92 ") + c.cjpegOptions + " -outfile '" + source + "' '" + ppm + "'"));
    Coefficients original = libjpegCoefficients(source);
    ASSERT_TRUE(original.ok);
    expectEveryTransformAsJpegtrans(source, false);
    // Negative has no jpegtran equivalent: every coefficient of the source with its sign changed.
    std::string negative = scratchPath("negative.jpg");
    ASSERT_TRUE(runTransform("negative", source, negative));
    Coefficients n = libjpegCoefficients(negative);
    ASSERT_EQ(original.components.size(), n.components.size());
    for (auto& component : original.components)
      for (int16_t& v : component) v = int16_t(-v);
    EXPECT_TRUE(n.components == original.components);
    EXPECT_TRUE(decodesCleanly(negative));
  }
}

// Trimmed, each transform drops the partial MCU column and row it would move, as jpegtran -trim:
// sides that are no multiple of 8 or 16, the row path of mirror-x and the store of the others,
// serially and in pieces (runTransform compares 2, 4 and 8 threads with the serial output).
TEST(TransformReference, TrimmedCoefficientsEqualJpegtransOnOddSizes) {
  REQUIRE_TOOLS();
  std::string ppm = scratchPath("picture.ppm");
  ASSERT_TRUE(run("convert -seed 9 -size 301x203 plasma:fractal -attenuate 0.5 +noise Gaussian '" + ppm + "'"));
  const CjpegCase cases[] = {
      {"grey", "-grayscale"},
      {"4:4:4", "-sample 1x1"},
      {"4:2:2", "-sample 2x1"},
      {"4:2:0", "-sample 2x2"},
      {"4:2:0 restart every 5 MCUs", "-sample 2x2 -restart 5B"},
      {"4:2:2 optimized tables", "-sample 2x1 -optimize"},
  };
  for (const CjpegCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = scratchPath("source.jpg");
    ASSERT_TRUE(run(std::string("cjpeg -quality 95 ") + c.cjpegOptions + " -outfile '" + source + "' '" + ppm + "'"));
    expectEveryTransformAsJpegtrans(source, true);
  }
}

// One flipped bit of a cjpeg file gives an AC run past the last position, which libjpeg reads
// without a warning; every transform of it must hold what jpegtran's holds.
TEST(TransformReference, DamagedRunIsReadAsJpegtranReadsIt) {
  REQUIRE_TOOLS();
  std::string source = hostileFile("ac-run-past-end.jpg");
  ASSERT_TRUE(decodesCleanly(source));
  for (const Equivalent& e : Equivalents) {
    SCOPED_TRACE(e.command);
    std::string ours;
    Coefficients a, b;
    ASSERT_NO_FATAL_FAILURE(transformBoth(e, source, &a, &b, &ours));
    EXPECT_TRUE(a.ok);
    EXPECT_TRUE(a.components == b.components);
  }
}

TEST(TransformReference, CorpusPhotographsGiveFilesDjpegReadsWithoutWarning) {
  REQUIRE_TOOLS();
  QM_REQUIRE_CORPUS();
  const char* commands[] = {"mirror-x", "mirror-y", "rotate-right", "rotate-180", "rotate-left", "negative"};
  int checked = 0;
  for (const std::string& path : corpusJpegFiles()) {
    // Baseline photographs with an intact scan: djpeg reads them without a warning themselves.
    JpegFile* probe = createJpegFile();
    bool baseline = loadJpegFile(probe, path.c_str(), false, false) && probe->hasFrame;
    destroyJpegFile(probe);
    if (!baseline || !decodesCleanly(path)) continue;
    for (const char* command : commands) {
      std::string out = scratchPath("out.jpg");
      JpegError error = 0;
      EXPECT_TRUE(runTransform(command, path, out, &error)) << path << " " << command << " error " << error;
      EXPECT_TRUE(decodesCleanly(out)) << path << " " << command;
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

}  // namespace
