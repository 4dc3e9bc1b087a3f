// The transforms with several threads: the output is coded in bands and joined bit-exactly (every
// transform test also compares its outputs with 2, 4 and 8 threads, in runTransform), restart
// intervals that start bands on and off their markers, and progress and cancel, which stay on
// the calling thread.
#include <gtest/gtest.h>

#include <algorithm>

#include "transform/coded_copy.h"
#include "transform/transform_timeline.h"
#include "transform_fixture.h"

namespace {

const char* const Commands[] = {"mirror-x",    "mirror-y", "rotate-right", "rotate-180",
                                "rotate-left", "negative", "transpose",    "transverse"};
const int CommandCount = int(sizeof Commands / sizeof Commands[0]);

// 96 x 80 in 4:2:0 (6 x 5 MCUs) with the given restart interval, written as the source file.
std::string smallSource(int restart) {
  FixtureImage image = makeFixture(96, 80, sampling(2, 2), 23);
  image.restartInterval = restart;
  std::string source = scratchPath("source.jpg");
  writeFileBytes(source, encodeFixture(image));
  return source;
}

TEST(TransformThreads, BandsJoinExactlyAtEveryRestartInterval) {
  // 96 x 80 in 4:2:0: 6 MCU columns, 5 MCU rows; bands start at MCU rows, so an interval of 6 puts
  // every band start on a marker, 4 and 7 some, 1 all, 0 none.
  for (int restart : {0, 1, 4, 6, 7}) {
    SCOPED_TRACE("restart " + std::to_string(restart));
    const std::string source = smallSource(restart);
    int before = scansCodedInBands();
    for (const char* command : Commands) {
      SCOPED_TRACE(command);
      EXPECT_TRUE(runTransform(command, source, scratchPath("out.jpg")));  // compares 1, 2, 4, 8 threads
    }
    // With 2, 4 and 8 threads; mirror-x and negative stream row by row, serially.
    EXPECT_EQ(scansCodedInBands() - before, 3 * (CommandCount - 2)) << "coded in bands";
  }
}

TEST(TransformThreads, BandsShortOfMemoryLeaveTheOutputToTheSerialEncoder) {
  // No band's output may pass 64 bytes: every banded output pass runs short and the serial
  // encoder codes the file instead, byte for byte (runTransform compares 1, 2, 4 and 8 threads).
  struct BandByteLimit {
    BandByteLimit() { encoderBandLimits().maxBandBytes = 64; }
    ~BandByteLimit() { encoderBandLimits().maxBandBytes = 0; }
  } limit;
  for (int restart : {0, 4}) {
    SCOPED_TRACE("restart " + std::to_string(restart));
    const std::string source = smallSource(restart);
    int before = scansCodedInBands();
    for (const char* command : {"mirror-y", "rotate-right", "rotate-180"}) {
      SCOPED_TRACE(command);
      JpegError error = -1;
      EXPECT_TRUE(runTransform(command, source, scratchPath("out.jpg"), &error));
      EXPECT_EQ(error, 0);
    }
    EXPECT_EQ(scansCodedInBands(), before) << "no scan was coded in bands";
  }
}

TEST(TransformThreads, ABandShortOfMemoryAfterOthersWereWrittenLeavesTheScanToTheSerialEncoder) {
  // Blocks without AC coefficients but in the top quarter of the source, whose blocks are full: after
  // mirror-y and 180 the sparse bands come first and are written, each a few hundred bytes, and the
  // dense ones pass the limit. The serial encoder then codes the scan again from its start.
  FixtureImage image = makeFixture(512, 384, sampling(2, 2), 5);
  for (size_t c = 0; c < image.blocks.size(); ++c) {
    const size_t rowBlocks = size_t(image.blockColumns(c)) * 64, denseRows = size_t(image.blockRows(c)) / 4;
    for (size_t i = 0; i < image.blocks[c].size(); ++i) {
      if (i % 64 == 0) continue;
      image.blocks[c][i] = i / rowBlocks < denseRows ? int16_t(int(i * 7 % 61) - 30) : 0;
    }
  }
  const std::string source = scratchPath("source.jpg");
  ASSERT_TRUE(writeFileBytes(source, encodeFixture(image)));
  struct BandByteLimit {
    BandByteLimit() { encoderBandLimits().maxBandBytes = 16 * 1024; }
    ~BandByteLimit() { encoderBandLimits().maxBandBytes = 0; }
  } limit;
  int before = scansCodedInBands();
  for (const char* command : {"mirror-y", "rotate-180"}) {
    SCOPED_TRACE(command);
    JpegError error = -1;
    EXPECT_TRUE(runTransform(command, source, scratchPath("out.jpg"), &error));  // the same bytes at 1, 2, 4, 8
    EXPECT_EQ(error, 0);
  }
  EXPECT_EQ(scansCodedInBands(), before) << "no scan was coded in bands";
}

// Chroma coded with other tables than luma, as in photographs: a guessed start that falls into
// step with the codes but not with the MCU's blocks then soon leaves that wrong step again.
FixtureImage withChromaTables(FixtureImage image) {
  image.dcTables[1] = {{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
  HuffmanSpec& ac = image.acTables[1];
  std::swap(ac.symbols[0], ac.symbols[40]);
  std::swap(ac.symbols[1], ac.symbols[100]);
  std::reverse(ac.symbols.begin() + 2, ac.symbols.begin() + 30);
  return image;
}

// 512 x 384 in 4:2:0 (32 x 24 MCUs, about 50 KB of data): several pieces at the tests' limits.
Bytes pieceFixture(int restart) {
  FixtureImage image = withChromaTables(makeFixture(512, 384, sampling(2, 2), 41));
  image.restartInterval = restart;
  return encodeFixture(image);
}

TEST(TransformThreads, ScansAreDecodedInPiecesAtGuessesAndAtRestartMarkers) {
  // Restart intervals: none (pieces start at guessed bytes), every MCU, and every 5 MCUs (intervals
  // that do not start rows); 3 of 16 columns with 4:4:4 and grey for other MCU sizes.
  struct Case {
    const char* name;
    Bytes file;
    bool atRestarts;
  };
  FixtureImage full = withChromaTables(makeFixture(384, 256, sampling(1, 1), 7));
  FixtureImage grey = makeFixture(512, 512, greySampling(), 9);
  const Case cases[] = {{"4:2:0 without restarts", pieceFixture(0), false},
                        {"4:2:0 restart every MCU", pieceFixture(1), true},
                        {"4:2:0 restart every 5 MCUs", pieceFixture(5), true},
                        {"4:4:4 without restarts", encodeFixture(full), false},
                        {"grey without restarts", encodeFixture(grey), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string source = scratchPath("source.jpg");
    ASSERT_TRUE(writeFileBytes(source, c.file));
    ScanPieceCounts& counts = scanPieceCounts();
    int before = counts.scansInPieces, restartsBefore = counts.atRestarts, piecesBefore = counts.piecesDecoded;
    int leftBefore = counts.leftToSerial;
    for (const char* command : Commands) {
      SCOPED_TRACE(command);
      EXPECT_TRUE(runTransform(command, source, scratchPath("out.jpg")));  // the same bytes at 1, 2, 4, 8 threads
    }
    EXPECT_EQ(counts.scansInPieces - before, CommandCount * 3) << "every scan with 2, 4 and 8 threads in pieces";
    EXPECT_EQ(counts.atRestarts - restartsBefore, c.atRestarts ? CommandCount * 3 : 0);
    EXPECT_EQ(counts.leftToSerial - leftBefore, 0);
    EXPECT_GE(counts.piecesDecoded - piecesBefore, CommandCount * (2 + 4 + 8)) << "at least one piece per thread";
  }
}

struct LastReport {
  int stage = -1, percent = -1;
  int stagePercent[2] = {-1, -1};
};

bool noteLastReport(uintptr_t user, int stage, int percent) {
  LastReport* r = reinterpret_cast<LastReport*>(user);
  if (stage == 0 || stage == 1) {  // row by row, the stages take turns: each rises
    EXPECT_GE(percent, r->stagePercent[stage]) << "rising in stage " << stage;
    r->stagePercent[stage] = percent;
  }
  r->stage = stage;
  r->percent = percent;
  return true;
}

TEST(TransformThreads, MirrorsNegativeAndRotate180CopyTheirPiecesSymbolsWithoutTheStore) {
  // With 8 threads every row is copied as coded symbols, from pieces at guessed bytes and at
  // restart markers that fall inside rows, and the bytes are the serial ones (runTransform). A
  // symbol the copy cannot reproduce makes the whole copy give way (rows already coded are dropped)
  // to the store, with the same bytes as from the plain file.
  struct Case {
    const char* name;
    Bytes file;
    int rows;
    bool givesWay;
  };
  FixtureImage redundant = withChromaTables(makeFixture(512, 384, sampling(2, 2), 41));
  redundant.zeroRunBeforeEobEvery = 500;
  const Case cases[] = {
      {"4:2:0 without restarts", pieceFixture(0), 24, false},
      {"4:2:0 restart every 5 MCUs", pieceFixture(5), 24, false},
      {"4:4:4 without restarts", encodeFixture(withChromaTables(makeFixture(384, 256, sampling(1, 1), 7))), 32, false},
      {"grey without restarts", encodeFixture(makeFixture(512, 512, greySampling(), 9)), 64, false},
      {"a redundant ZRL now and then", encodeFixture(redundant), 24, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = scratchPath("source.jpg");
    ASSERT_TRUE(writeFileBytes(source, c.file));
    for (const char* command : {"mirror-x", "negative", "mirror-y", "rotate-180"}) {
      SCOPED_TRACE(command);
      EXPECT_TRUE(runTransform(command, source, scratchPath("out.jpg")));  // the same bytes at 1, 2, 4, 8 threads
      TransformThreadsScope threads(8);
      const int64_t before = mcuRowsCopied();
      const int pieces = scanPieceCounts().piecesDecoded, left = scanPieceCounts().leftToSerial;
      LastReport last;
      JpegFile* file = createJpegFile();
      file->ProgressCallback = noteLastReport;
      file->progressUser = reinterpret_cast<uintptr_t>(&last);
      EXPECT_TRUE(transformJpegFile(file, source.c_str(), scratchPath("out8.jpg").c_str(),
                                    findTransformCommand(command)->flags));
      destroyJpegFile(file);
      EXPECT_EQ(last.stage, 1) << "the serial last report";
      EXPECT_EQ(last.percent, (c.rows - 1) * 100 / c.rows);
      if (c.givesWay) {
        EXPECT_LT(mcuRowsCopied() - before, c.rows) << "rows copied";
      } else {
        EXPECT_EQ(mcuRowsCopied() - before, c.rows) << "rows copied";
      }
      EXPECT_EQ(scanPieceCounts().leftToSerial - left, c.givesWay ? 1 : 0) << "the copy gave way";
      EXPECT_GE(scanPieceCounts().piecesDecoded - pieces, 8) << "in pieces";
      EXPECT_TRUE(readFileBytes(scratchPath("out8.jpg")) == readFileBytes(scratchPath("out.jpg")));
    }
  }
}

// Where the entropy-coded data of the file's (only) scan starts and its EOI stands.
std::pair<size_t, size_t> scanData(const Bytes& file) {
  size_t begin = file.size();
  for (size_t i = 0; i + 3 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == 0xDA) begin = i + 2 + (file[i + 2] << 8 | file[i + 3]);
  return {begin, file.size() - 2};
}

// The restart markers of the data, where their 0xFF stands.
std::vector<size_t> restartMarkers(const Bytes& file) {
  const auto data = scanData(file);
  std::vector<size_t> markers;
  for (size_t i = data.first; i + 1 < data.second; ++i)
    if (file[i] == 0xFF && (file[i + 1] & 0xF8) == 0xD0) markers.push_back(i);
  return markers;
}

// The markers the scan is cut at for `threads` threads at the tests' limits: the first marker from
// each even share of the data on (as the decoder in pieces cuts).
std::vector<size_t> markersAtCuts(const Bytes& file, int threads) {
  const auto data = scanData(file);
  const size_t bytes = data.second - data.first;
  const size_t wanted = std::min<size_t>(size_t(threads) * 3, bytes / 4200);
  const std::vector<size_t> markers = restartMarkers(file);
  std::vector<size_t> cuts;  // indexes into markers
  for (size_t k = 1; k < wanted; ++k) {
    const size_t at = data.first + bytes * k / wanted;
    size_t m = std::lower_bound(markers.begin(), markers.end(), at) - markers.begin();
    if (m < markers.size() && (cuts.empty() || m > cuts.back())) cuts.push_back(m);
  }
  return cuts;
}

TEST(TransformThreads, RestartMarkersOutOfTurnFailAsSeriallyAtAndAwayFromCuts) {
  // The numbering goes out of turn at one marker and stays in step from there (a number skipped,
  // or the last one's again): at a marker where the scan is cut for 8 threads, one before and one
  // after such a cut, and far from every cut. The serial decoder refuses the file at that marker;
  // every thread count must do the same, also where only the cut itself can see it.
  const Bytes clean = pieceFixture(1);
  const std::vector<size_t> markers = restartMarkers(clean), cuts = markersAtCuts(clean, 8);
  ASSERT_GE(cuts.size(), 3u);
  std::vector<size_t> chosen = {0, (cuts[0] + cuts[1]) / 2, markers.size() - 1};
  for (size_t cut : {cuts.front(), cuts[cuts.size() / 2], cuts.back()})
    for (size_t m : {cut - 1, cut, cut + 1}) chosen.push_back(m);
  std::string source = scratchPath("out-of-turn.jpg");
  for (size_t m : chosen) {
    for (int step : {1, 7}) {
      SCOPED_TRACE("marker " + std::to_string(m) + (step == 1 ? ", one ahead" : ", the last one's number"));
      Bytes file = clean;
      for (size_t k = m; k < markers.size(); ++k) {
        uint8_t& number = file[markers[k] + 1];
        number = uint8_t(0xD0 + ((number - 0xD0 + step) & 7));
      }
      ASSERT_TRUE(writeFileBytes(source, file));
      JpegError error = 0;
      EXPECT_FALSE(runTransform("rotate-right", source, scratchPath("out.jpg"), &error));  // and 2, 4, 8
      EXPECT_NE(error, 0);
    }
  }
}

// Every coefficient of every block as large as baseline allows, mostly 1023 (ten 1 bits): blocks
// that fill the coefficient store's groups to the top, and output rich in 0xFF 0x00, so that the
// encoder's bands end on stuffed bytes.
FixtureImage denseFixture(int restart) {
  FixtureImage image = makeFixture(160, 128, sampling(2, 2), 3);  // 480 blocks: a group and more
  image.restartInterval = restart;
  unsigned state = 7;
  for (std::vector<int16_t>& blocks : image.blocks)
    for (size_t i = 0; i < blocks.size(); ++i) {
      state = state * 1103515245u + 12345u;
      if (i % 64 != 0) blocks[i] = int16_t((state >> 16) % 5 == 0 ? -1023 + int((state >> 8) % 512) : 1023);
    }
  return image;
}

TEST(TransformThreads, MaximallyDenseBlocksGiveTheSerialBytes) {
  for (int restart : {0, 5}) {
    SCOPED_TRACE("restart " + std::to_string(restart));
    const Bytes file = encodeFixture(denseFixture(restart));
    const auto data = scanData(file);
    size_t stuffed = 0;
    for (size_t i = data.first; i + 1 < data.second; ++i) stuffed += file[i] == 0xFF && file[i + 1] == 0;
    ASSERT_GT(stuffed * 8, data.second - data.first) << "rich in stuffed bytes";
    std::string source = scratchPath("dense.jpg");
    ASSERT_TRUE(writeFileBytes(source, file));
    for (const char* command : Commands) {
      SCOPED_TRACE(command);
      EXPECT_TRUE(runTransform(command, source, scratchPath("out.jpg")));  // the same bytes at 1, 2, 4, 8 threads
      const FileCoefficients out = readCoefficients(scratchPath("out.jpg"));
      EXPECT_EQ(out.planes, expectedPlanes(denseFixture(restart), findTransformCommand(command)->flags));
    }
  }
}

TEST(TransformThreads, TheTimelineShowsEachPhaseOnTheThreadsThatRanIt) {
  const std::string source = scratchPath("source.jpg");
  ASSERT_TRUE(writeFileBytes(source, pieceFixture(0)));
  struct Case {
    int threads;
    const char* command;
    std::vector<int> phases;  // the phases recorded
    bool inPieces;            // one decoding span per piece, else one for the whole scan
  } cases[] = {
      {4, "rotate-right",
       {TimelineRead, TimelineDecode, TimelineIndex, TimelineEncode, TimelineJoin, TimelineFinish}, true},
      {1, "rotate-right", {TimelineRead, TimelineDecode, TimelineEncode, TimelineFinish}, false},
      {1, "mirror-x", {TimelineRead, TimelineRows, TimelineFinish}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " with " + std::to_string(c.threads) + " threads");
    TransformThreadsScope threads(c.threads);
    TransformTimeline timeline;
    recordTransformTimeline(&timeline);
    JpegFile* file = createJpegFile();
    const double begin = timelineNow();
    EXPECT_TRUE(transformJpegFile(file, source.c_str(), scratchPath("out.jpg").c_str(),
                                  findTransformCommand(c.command)->flags));
    const double end = timelineNow();
    recordTransformTimeline(nullptr);
    destroyJpegFile(file);
    std::vector<int> seen;
    for (const TimelineSpan& span : timeline.spans) {
      EXPECT_LE(begin, span.start);
      EXPECT_LE(span.start, span.end);
      EXPECT_LE(span.end, end);
      if (std::find(seen.begin(), seen.end(), span.phase) == seen.end()) seen.push_back(span.phase);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, c.phases);
    int decodeSpans = 0;
    for (const TimelineSpan& span : timeline.spans) decodeSpans += span.phase == TimelineDecode;
    EXPECT_EQ(decodeSpans > 1, c.inPieces);
  }
  // Once recording stops, nothing more is recorded.
  TransformTimeline stopped;
  recordTransformTimeline(&stopped);
  recordTransformTimeline(nullptr);
  JpegFile* file = createJpegFile();
  EXPECT_TRUE(transformJpegFile(file, source.c_str(), scratchPath("out.jpg").c_str(), TransformCommands[0].flags));
  destroyJpegFile(file);
  EXPECT_TRUE(stopped.spans.empty());
}

TEST(TransformThreads, DamageInAPieceGivesTheSerialResultAndLastReport) {
  const Bytes clean = pieceFixture(0);
  size_t scan = clean.size();  // the scan data: from the SOS segment's end to the EOI
  for (size_t i = 0; i + 3 < clean.size(); ++i)
    if (clean[i] == 0xFF && clean[i + 1] == 0xDA) scan = i + 2 + (clean[i + 2] << 8 | clean[i + 3]);
  const size_t middle = scan + (clean.size() - 2 - scan) / 2;
  Bytes truncated(clean.begin(), clean.begin() + middle);
  Bytes truncatedWithEnd = truncated;
  truncatedWithEnd.insert(truncatedWithEnd.end(), {0xFF, 0xD9});
  Bytes ffRun = clean;
  std::fill(ffRun.begin() + middle, ffRun.begin() + middle + 40, 0xFF);
  Bytes badCode = clean;  // sixteen 1 bits and more: no code of the tables
  for (size_t i = 0; i < 6; i += 2) {
    badCode[middle + i] = 0xFF;
    badCode[middle + i + 1] = 0x00;
  }
  Bytes lateDamage = clean;  // in the last piece
  std::fill(lateDamage.end() - 40, lateDamage.end() - 20, 0xFF);
  const std::pair<const char*, Bytes> cases[] = {{"truncated", truncated},
                                                 {"truncated, then EOI", truncatedWithEnd},
                                                 {"a run of 0xFF", ffRun},
                                                 {"a bad code", badCode},
                                                 {"damage near the end", lateDamage}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    std::string source = scratchPath("damaged.jpg");
    ASSERT_TRUE(writeFileBytes(source, c.second));
    for (const char* command : Commands) {
      SCOPED_TRACE(command);
      int leftBefore = scanPieceCounts().leftToSerial;
      JpegError serialError = 0;
      runTransform(command, source, scratchPath("out.jpg"), &serialError);  // same result, error, bytes
      EXPECT_GT(scanPieceCounts().leftToSerial - leftBefore, 0) << "the pieces gave way to the serial decoder";
      // The last progress report, serially and in pieces.
      LastReport reports[2];
      for (int threads : {1, 8}) {
        TransformThreadsScope scope(threads);
        LastReport& r = reports[threads == 1 ? 0 : 1];
        JpegFile* file = createJpegFile();
        file->ProgressCallback = noteLastReport;
        file->progressUser = reinterpret_cast<uintptr_t>(&r);
        const TransformCommand* t = findTransformCommand(command);
        transformJpegFile(file, source.c_str(), scratchPath("out.jpg").c_str(), t->flags);
        destroyJpegFile(file);
      }
      EXPECT_EQ(reports[1].stage, reports[0].stage);
      EXPECT_EQ(reports[1].percent, reports[0].percent);
    }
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

// Transforms source (mirrorY, transpose) with `callback` logging into `log`; the result, and the
// file's error in *error.
bool transformLogging(const std::string& source, bool mirrorY, bool transpose,
                      bool (*callback)(uintptr_t, int, int), ProgressLog* log, JpegError* error) {
  JpegFile* file = createJpegFile();
  file->ProgressCallback = callback;
  file->progressUser = reinterpret_cast<uintptr_t>(log);
  const TransformFlags flags{false, mirrorY, transpose, false};
  bool ok = transformJpegFile(file, source.c_str(), scratchPath("out.jpg").c_str(), flags);
  *error = file->error;
  destroyJpegFile(file);
  return ok;
}

// The percents the log holds for one stage, in order.
std::vector<int> percentsOf(const ProgressLog& log, int stage) {
  std::vector<int> percents;
  for (const auto& c : log.calls)
    if (c.first == stage) percents.push_back(c.second);
  return percents;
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
    JpegError error = 0;
    bool ok = transformLogging(source, true, false, logProgress, &log, &error);
    EXPECT_EQ(ok, cancelAt < 0);
    EXPECT_EQ(error, ok ? 0 : 19);
    std::vector<int> encoding = percentsOf(log, 1);
    ASSERT_FALSE(encoding.empty());
    for (size_t i = 1; i < encoding.size(); ++i) EXPECT_LE(encoding[i - 1], encoding[i]) << "rising";
    if (ok) {
      EXPECT_EQ(encoding.back(), 15 * 100 / 16) << "the serial encoder's last report";
    } else {
      EXPECT_EQ(encoding.size(), 1u) << "nothing reported after the cancel";
    }
  }
}

bool logDecoding(uintptr_t user, int stage, int percent) {
  ProgressLog* log = reinterpret_cast<ProgressLog*>(user);
  log->calls.emplace_back(stage, percent);
  return !(stage == 0 && log->cancelAtStage1 == 0);  // here: cancels the decoding's first report
}

TEST(TransformThreads, DecodingInPiecesReportsRisingRowsAndStopsOnCancel) {
  // A transpose decodes into the store in pieces; a mirror-y copies its pieces' symbols.
  std::string source = scratchPath("source.jpg");
  ASSERT_TRUE(writeFileBytes(source, pieceFixture(0)));  // 24 MCU rows
  for (int cancel : {-1, 0}) {
    for (bool transpose : {true, false}) {
      SCOPED_TRACE(std::to_string(cancel) + (transpose ? " transpose" : " mirror-y"));
      TransformThreadsScope threads(8);
      int before = scanPieceCounts().scansInPieces;
      ProgressLog log;
      log.cancelAtStage1 = cancel;
      JpegError error = 0;
      bool ok = transformLogging(source, !transpose, transpose, logDecoding, &log, &error);
      EXPECT_EQ(ok, cancel < 0);
      EXPECT_EQ(error, ok ? 0 : 19);
      std::vector<int> decoding = percentsOf(log, 0);
      ASSERT_FALSE(decoding.empty());
      for (size_t i = 1; i < decoding.size(); ++i) EXPECT_LE(decoding[i - 1], decoding[i]) << "rising";
      if (ok) {
        EXPECT_EQ(scanPieceCounts().scansInPieces - before, 1);
        EXPECT_EQ(decoding.back(), 23 * 100 / 24) << "the serial decoder's last report";
      } else {
        EXPECT_EQ(log.calls.size(), 1u) << "nothing reported after the cancel";
      }
    }
  }
}

}  // namespace
