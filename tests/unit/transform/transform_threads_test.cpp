// The transforms with several threads: the output is coded in bands and joined bit-exactly (every
// transform test also compares its outputs with 2, 4 and 8 threads, in runTransform), restart
// intervals that start bands on and off their markers, and progress and cancel, which stay on
// the calling thread.
#include <gtest/gtest.h>

#include "transform_fixture.h"

namespace {

const char* const Commands[] = {"mirror-x", "mirror-y", "rotate-right", "rotate-180", "rotate-left", "negative"};

TEST(TransformThreads, BandsJoinExactlyAtEveryRestartInterval) {
  // 96 x 80 in 4:2:0: 6 MCU columns, 5 MCU rows; bands start at MCU rows, so an interval of 6 puts
  // every band start on a marker, 4 and 7 some, 1 all, 0 none.
  for (int restart : {0, 1, 4, 6, 7}) {
    SCOPED_TRACE("restart " + std::to_string(restart));
    FixtureImage image = makeFixture(96, 80, sampling(2, 2), 23);
    image.restartInterval = restart;
    std::string source = scratchPath("source.jpg");
    writeFileBytes(source, encodeFixture(image));
    int before = scansCodedInBands();
    for (const char* command : Commands) {
      SCOPED_TRACE(command);
      EXPECT_TRUE(runTransform(command, source, scratchPath("out.jpg")));  // compares 1, 2, 4, 8 threads
    }
    // With 2, 4 and 8 threads; mirror-x and negative stream row by row, serially.
    EXPECT_EQ(scansCodedInBands() - before, 3 * 4) << "coded in bands";
  }
}

struct ProgressLog {
  std::vector<std::pair<int, int>> calls;
  int cancelAtStage1 = -1;  // the stage-1 call that answers false
};

bool logProgress(uintptr_t user, int stage, int percent) {
  ProgressLog* log = reinterpret_cast<ProgressLog*>(user);
  log->calls.emplace_back(stage, percent);
  int stage1 = 0;
  for (const auto& c : log->calls) stage1 += c.first == 1;
  return !(stage == 1 && stage1 - 1 == log->cancelAtStage1);
}

TEST(TransformThreads, ProgressRisesToTheSerialLastReportAndCancelStopsTheWorkers) {
  FixtureImage image = makeFixture(64, 256, sampling(2, 2), 5);  // 16 MCU rows
  std::string source = scratchPath("source.jpg");
  writeFileBytes(source, encodeFixture(image));
  for (int cancelAt : {-1, 0}) {
    SCOPED_TRACE(cancelAt);
    TransformThreadsScope threads(4);
    ProgressLog log;
    log.cancelAtStage1 = cancelAt;
    JpegFile* file = createJpegFile();
    file->ProgressCallback = logProgress;
    file->progressUser = reinterpret_cast<uintptr_t>(&log);
    bool ok = transformJpegFile(file, source.c_str(), scratchPath("out.jpg").c_str(), false, true, false, false);
    EXPECT_EQ(ok, cancelAt < 0);
    EXPECT_EQ(file->error, ok ? 0 : 19);
    destroyJpegFile(file);
    std::vector<int> encoding;
    for (const auto& c : log.calls)
      if (c.first == 1) encoding.push_back(c.second);
    ASSERT_FALSE(encoding.empty());
    for (size_t i = 1; i < encoding.size(); ++i) EXPECT_LE(encoding[i - 1], encoding[i]) << "rising";
    if (ok) {
      EXPECT_EQ(encoding.back(), 15 * 100 / 16) << "the serial encoder's last report";
    } else {
      EXPECT_EQ(encoding.size(), 1u) << "nothing reported after the cancel";
    }
  }
}

}  // namespace
