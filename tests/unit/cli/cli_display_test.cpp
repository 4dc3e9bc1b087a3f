// quillmark-cli decode and histogram on damaged files (native build): a truncated or damaged file
// is still decoded and counted, with a warning; a frame larger than the file can hold is refused
// at once with a clear error, before its output is allocated.
#include <gtest/gtest.h>

#include "cli_run.h"

#include <string>
#include <vector>

#include "test_paths.h"

#ifndef _WIN32
#include <cstdlib>

namespace {

typedef std::vector<unsigned char> Bytes;

std::string shellArg(const std::string& path) { return "'" + path + "'"; }

// A 64 x 48 colour picture as cjpeg makes it (4:2:0); empty when cjpeg is missing.
Bytes makePhotograph(const std::string& folder) {
  // Both files go in the caller's folder. The fixed names are harmless because each test makes the
  // picture once, right after asking for its scratch folder.
  std::string ppm = folder + "/picture.ppm", jpeg = folder + "/picture.jpg";
  std::string pixels = "P6\n64 48\n255\n";
  // The red and green ramps stay within a byte (63 * 4 = 252, 47 * 5 = 235); the blue product does
  // not and is masked, so 63 * 47 = 2961 becomes 145.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) pixels += {char(x * 4), char(y * 5), char((x * y) & 255)};
  if (!writeFileBytes(ppm, Bytes(pixels.begin(), pixels.end()))) return {};
  // A shell that finds no cjpeg returns a nonzero status, as a failed conversion does; both give
  // the empty result on which the callers skip their test.
  if (std::system(("cjpeg -sample 2x2 -outfile " + shellArg(jpeg) + " " + shellArg(ppm) + " 2>/dev/null").c_str()) != 0)
    return {};
  return readFileBytes(jpeg);
}

// Offset of the first FF C0 pair, the baseline frame marker, found by a plain byte scan. 0 means
// none: a JPEG file starts with FF D8, so no real frame header can be there.
size_t frameHeader(const Bytes& b) {
  for (size_t i = 0; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == 0xC0) return i;
  return 0;
}

TEST(CliDisplay, DamagedFilesAreReportedAndOversizedFramesRefused) {
  std::string folder = scratchDir();
  Bytes photo = makePhotograph(folder);
  if (photo.empty()) GTEST_SKIP() << "cjpeg not found";
  Bytes truncated(photo.begin(), photo.begin() + photo.size() * 3 / 5);
  Bytes oversized = photo;
  size_t sof = frameHeader(oversized);
  ASSERT_NE(sof, 0u);
  // After the two marker bytes come a two-byte length and one byte of precision, so height is at
  // +5 and +6 and width at +7 and +8.
  for (size_t i = sof + 5; i < sof + 9; ++i) oversized[i] = 0xFF;  // 65535 x 65535

  struct Case {
    const char* what;
    Bytes bytes;
    int status;
    const char* says;  // null: nothing but the result
  } cases[] = {
      {"intact", photo, 0, nullptr},
      {"truncated", truncated, 0, "is damaged or truncated"},
      {"65535 x 65535 in a small file", oversized, 1, "declares 65535 x 65535 pixels, more than the file can hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = folder + "/in.jpg";
    ASSERT_TRUE(writeFileBytes(path, c.bytes));
    // Each case rewrites the same in.jpg and out.ppm, so decode needs --force from the second case
    // on.
    const std::string commands[] = {"histogram " + shellArg(path),
                                    "decode --force " + shellArg(path) + " " + shellArg(folder + "/out.ppm")};
    for (const std::string& command : commands) {
      CliRun run = runCli(command);
      EXPECT_EQ(c.status, run.status) << command << "\n" << run.out;
      // A case without a message must also print no warning, so the intact file proves that the
      // damage report is not given for good files.
      if (c.says) EXPECT_NE(std::string::npos, run.out.find(c.says)) << command << "\n" << run.out;
      else EXPECT_EQ(std::string::npos, run.out.find("warning")) << command << "\n" << run.out;
    }
  }
}

TEST(CliDisplay, EveryKernelSetGivesTheSameImageAndABadOneIsRefused) {
  std::string folder = scratchDir();
  Bytes photo = makePhotograph(folder);
  if (photo.empty()) GTEST_SKIP() << "cjpeg not found";
  std::string path = folder + "/in.jpg";
  ASSERT_TRUE(writeFileBytes(path, photo));
  // sse2 has to stay first: its two images are the reference that the later sets are compared
  // with.
  for (const char* kernels : {"sse2", "avx2", "AUTO"}) {
    for (const char* scale : {"1", "2"}) {
      std::string out = folder + "/out-" + kernels + "-" + scale + ".ppm";
      CliRun run = runCli(std::string("decode --kernels ") + kernels + " --scale " + scale + " " + shellArg(path) + " " +
                          shellArg(out));
      ASSERT_EQ(run.status, 0) << kernels << ": " << run.out;
      Bytes image = readFileBytes(out);
      Bytes reference = readFileBytes(folder + "/out-sse2-" + scale + ".ppm");
      // Without this check two unreadable files would compare as equal.
      ASSERT_FALSE(image.empty());
      EXPECT_TRUE(image == reference) << kernels << " at 1/" << scale;
    }
  }
  // An unknown set is a bad argument, status 2, unlike the refused file above, which gives 1.
  CliRun refused = runCli("decode --kernels avx512 " + shellArg(path) + " " + shellArg(folder + "/bad.ppm"));
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.out.find("--kernels takes auto, sse2 or avx2"), std::string::npos) << refused.out;
}

}  // namespace

#endif
