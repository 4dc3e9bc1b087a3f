// The exports read by the programs that read them: the SQL script loaded into a private MariaDB
// server with the plain client and every cell read back; the XHTML page validated by xmllint
// against the XHTML 1.0 Transitional DTD offline and drawn by headless Chromium; a full file
// system. Each group skips with a message when its tool is not installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "../jpeg/jpeg_fixture.h"
#include "cli_run.h"
#include "export_fixture.h"
#include "jpeg/jpeg_file.h"
#include "language_scope.h"
#include "test_paths.h"
#include "wait_until.h"

namespace {

// Hands finished exports to outside programs and compares what they make of them with what the
// export gathered. The SQL tests share one private server through static folder and socket names:
// it is started once before the first of them, each test loads a script and queries the table, and
// the teardown stops the server by its pid file. The XHTML tests pass pages to xmllint and
// Chromium through the shell. The last test mounts a tiny file system and checks how the export
// and the command line fail on it.
bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string readText(const std::string& path) {
  Bytes b = readFileBytes(path);
  return std::string(b.begin(), b.end());
}

// Hostile files, corpus photographs and twenty files with a 60,000-byte comment (so that the
// script needs more than one INSERT statement).
std::vector<std::string> sqlTargets(const std::string& folder) {
  std::vector<std::string> files = writeHostileFiles(folder);
  for (const std::string& f : corpusTargets(corpusJpegFiles().size())) files.push_back(f);
  // The length field 0xEA62 is 60,002, because it counts its own two bytes besides the 60,000 of
  // the comment.
  Bytes big = {0xFF, 0xD8, 0xFF, 0xFE, 0xEA, 0x62};  // SOI, COM of 60,000 bytes
  // Two of each five characters, the quote and the backslash, need an escape in SQL, so one
  // comment grows to 84,000 bytes and the twenty rows come to about 1.7 million.
  for (int i = 0; i < 60000; ++i) big.push_back(static_cast<uint8_t>("O'\\\xB0x"[i % 5]));
  big.insert(big.end(), {0xFF, 0xD9});
  std::string path = folder + "/big comment.jpg";
  writeFileBytes(path, big);
  for (int i = 0; i < 20; ++i) files.push_back(path);
  return files;
}

// ---- MariaDB ----------------------------------------------------------------------------

class MariaDb : public ::testing::Test {
 protected:
  // Static because the suite setup runs once without a test object. An empty skipReason means the
  // server answered.
  static std::string dir, socket, skipReason;
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
  }
  static CommandResult client(const std::string& arguments) {
    return runCommand("mariadb --socket=" + shellQuote(socket) + " -uroot " + arguments);
  }
};
std::string MariaDb::dir, MariaDb::socket, MariaDb::skipReason;

void MariaDb::SetUpTestSuite() {
  // The full path is tried first, since /usr/sbin is often missing from an ordinary user's PATH.
  std::string server = exists("/usr/sbin/mariadbd") ? "/usr/sbin/mariadbd" : "mariadbd";
  if (!haveProgram(server) || !haveProgram("mariadb") || !haveProgram("mariadb-install-db")) {
    skipReason = "MariaDB (mariadb-server, mariadb-client) is not installed";
    return;
  }
  dir = buildDir() + "/export-mariadb";
  socket = dir + "/s.sock";
  if (socket.size() > 100) {  // the socket path limit of the system
    char tmp[] = "/tmp/qm-export-XXXXXX";
    // mkdtemp replaces the X characters inside the array itself, which is why it must be writable
    // and why tmp holds the folder name afterwards.
    dir = mkdtemp(tmp) ? tmp : dir;
    socket = dir + "/s.sock";
  }
  // The server declines to run as root unless a user is named, so under root it runs as mysql, and
  // the data folder must belong to that user.
  bool root = geteuid() == 0;
  std::string user = root ? " --user=mysql" : "";
  runCommand("rm -rf " + shellQuote(dir) + " && mkdir -p " + shellQuote(dir) + (root ? " && chown mysql " + shellQuote(dir) : ""));
  // The normal method gives root a plain login without a password; with the socket method only a
  // system user named root would get in.
  CommandResult install = runCommand("mariadb-install-db" + user + " --datadir=" + shellQuote(dir + "/data") +
                                     " --auth-root-authentication-method=normal");
  if (install.status != 0) {
    skipReason = "mariadb-install-db failed: " + install.out;
    return;
  }
  // The server runs in the background on its own socket and data folder, without networking.
  // The system's configuration is read (Debian's defaults); the command line overrides where the
  // server keeps its data and socket.
  runCommand("setsid " + server + user + " --datadir=" + shellQuote(dir + "/data") +
             " --socket=" + shellQuote(socket) + " --skip-networking --pid-file=" + shellQuote(dir + "/pid") +
             " --log-error=" + shellQuote(dir + "/server.log") + " </dev/null >/dev/null 2>&1 &");
  // The start command returns at once, so a trivial query is repeated until the server answers. A
  // timeout is not examined here: the next client call then fails and puts the server log into the
  // skip reason.
  waitUntil([] { return client("-e 'SELECT 1'").status == 0; }, std::chrono::seconds(180));
  // A second database whose default character set cannot hold c with caron: the script must
  // bring its own.
  if (client("-e 'CREATE DATABASE IF NOT EXISTS qm_export; CREATE DATABASE IF NOT EXISTS qm_latin1 CHARACTER SET latin1'").status != 0)
    skipReason = "the MariaDB server did not start: " + readText(dir + "/server.log");
}

void MariaDb::TearDownTestSuite() {
  std::string pid = readText(dir + "/pid");
  if (pid.empty()) return;
  pid_t server = static_cast<pid_t>(std::stol(pid));
  kill(server, SIGTERM);
  // Signal 0 delivers nothing and only asks whether the process exists; the wait lets the server
  // finish its shutdown before the test program goes on.
  waitUntil([server] { return kill(server, 0) != 0; });
}

// The rows of photo_list in id order as the batch client prints them, unescaped; NULL as "".
std::vector<std::vector<std::string>> readBack(const CommandResult& r) {
  // Starts with one open row, and each line break opens another, so the last one is empty and is
  // dropped at the end. Output without lines gives no rows.
  std::vector<std::vector<std::string>> rows(1);
  std::string cell;
  for (size_t i = 0; i < r.out.size(); ++i) {
    char c = r.out[i];
    // Escapes are resolved before separators are looked for, so a tab inside a cell, printed as
    // backslash and t, does not end the cell.
    if (c == '\\' && i + 1 < r.out.size()) {
      char e = r.out[++i];
      cell += e == 'n' ? '\n' : e == 't' ? '\t' : e == '0' ? '\0' : e;
    } else if (c == '\t' || c == '\n') {
      // Absent cells are stored as NULL and expected as empty text. A cell whose text is the word
      // NULL would read the same.
      rows.back().push_back(cell == "NULL" ? "" : cell);
      cell.clear();
      if (c == '\n') rows.emplace_back();
    } else {
      cell += c;
    }
  }
  rows.pop_back();
  return rows;
}

TEST_F(MariaDb, ScriptLoadsWithTheDefaultsAndEveryCellReadsBack) {
  std::vector<std::string> files = sqlTargets(testScratchDir());
  struct {
    Language language;
    int32_t codePage;
  } runs[] = {{LanguageEnglish, CodePageWestern}, {LanguageSlovenian, CodePageCentralEurope}, {LanguageCroatian, CodePageCentralEurope}};
  for (const auto& run : runs) {
    LanguageScope language(run.language);
    std::string script = testScratchDir() + "/list.sql";
    ASSERT_TRUE(exportFiles(script, files, run.codePage));
    // The script drops an old table first, so each language can load into the same two databases.
    // The first only has to accept the script; the cells are read from the second.
    for (const char* database : {"qm_latin1", "qm_export"}) {
      CommandResult load = client(std::string(database) + " < " + shellQuote(script));
      ASSERT_EQ(0, load.status) << database << ": " << load.out.substr(load.out.size() > 400 ? load.out.size() - 400 : 0);
      EXPECT_EQ("", load.out);
    }
    GatheredTable expected(files, run.codePage);
    CommandResult tables = client("--batch --skip-column-names -e 'SHOW TABLES' qm_export");
    EXPECT_EQ("photo_list\n", tables.out);
    // The client asks for UTF-8 whatever character set the script was written in, to match the
    // converted cells of utf8Row.
    CommandResult select = client("--batch --skip-column-names --default-character-set=utf8mb4 "
                                  "-e 'SELECT * FROM photo_list ORDER BY id' qm_export");
    ASSERT_EQ(0, select.status) << select.out;
    std::vector<std::vector<std::string>> rows = readBack(select);
    ASSERT_EQ(files.size(), rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
      std::vector<std::string> cells = expected.utf8Row(static_cast<int32_t>(r), run.codePage);
      // The gathered cells lack the id column; the script numbers its rows from 1, so the expected
      // id is r + 1.
      cells.insert(cells.begin(), std::to_string(r + 1));
      ASSERT_EQ(cells.size(), rows[r].size()) << "row " << r;
      for (size_t c = 0; c < cells.size(); ++c) EXPECT_EQ(cells[c], rows[r][c]) << "row " << r << " column " << c;
    }
  }
}

TEST_F(MariaDb, ScriptWithoutFilesLoads) {
  std::string script = testScratchDir() + "/empty.sql";
  ASSERT_TRUE(exportFiles(script, {}, CodePageWestern));
  CommandResult load = client("qm_export < " + shellQuote(script));
  EXPECT_EQ(0, load.status) << load.out;
  // The count is 0 even when another test has left a full table, because the empty script also
  // drops and creates it.
  EXPECT_EQ("0\n", client("--batch --skip-column-names -e 'SELECT COUNT(*) FROM photo_list' qm_export").out);
}

// ---- xmllint and Chromium -----------------------------------------------------------------

std::string xhtmlSkipReason() {
  if (!haveProgram("xmllint")) return "xmllint (libxml2-utils) is not installed";
  std::string probe = buildDir() + "/export-xhtml-probe.htm";
  // The probe uses the nbsp entity, which only the DTD defines, so it validates only when the
  // catalogue finds the DTD locally. The temporary stream is closed at the end of the statement,
  // before xmllint reads the file.
  std::ofstream(probe) << "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                          "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
                          "<html><head><title>t</title></head><body><p>&nbsp;</p></body></html>\n";
  if (runCommand("XML_CATALOG_FILES=/etc/xml/catalog xmllint --noout --nonet --valid " + shellQuote(probe)).status != 0)
    return "the XHTML 1.0 DTD is not in the XML catalogue (install w3c-sgml-lib)";
  return "";
}

CommandResult validate(const std::string& page) {
  return runCommand("XML_CATALOG_FILES=/etc/xml/catalog xmllint --noout --nonet --valid " + shellQuote(page));
}

TEST(ExportXhtmlValidity, HostileCorpusAndEmptyPagesAreValidXhtml) {
  std::string why = xhtmlSkipReason();
  if (!why.empty()) GTEST_SKIP() << why;
  std::vector<std::string> hostile = writeHostileFiles(testScratchDir());
  std::vector<std::string> all = hostile;
  for (const std::string& f : corpusTargets(corpusJpegFiles().size())) all.push_back(f);
  struct {
    const char* name;
    Language language;
    int32_t codePage;
    std::vector<std::string> files;
  } pages[] = {{"hostile-eng.htm", LanguageEnglish, CodePageWestern, hostile},
               {"all-slo.htm", LanguageSlovenian, CodePageCentralEurope, all},
               {"all-cro.HTML", LanguageCroatian, CodePageCentralEurope, all},
               {"none.htm", LanguageEnglish, CodePageWestern, {}}};
  for (const auto& p : pages) {
    LanguageScope language(p.language);
    std::string page = testScratchDir() + "/" + p.name;
    ASSERT_TRUE(exportFiles(page, p.files, p.codePage));
    CommandResult r = validate(page);
    EXPECT_EQ(0, r.status) << p.name << ":\n" << r.out;
    EXPECT_EQ("", r.out) << p.name;
  }
  // The XML reader sees the characters the page means: the degree sign and c with caron.
  LanguageScope slovenian(LanguageSlovenian);
  std::string page = testScratchDir() + "/chars.htm";
  ASSERT_TRUE(exportFiles(page, {hostile[1]}, CodePageCentralEurope));
  // The second tr is the first file's row, after the header. local-name() matches the elements
  // whether or not the DTD puts them into a namespace.
  CommandResult text = runCommand("XML_CATALOG_FILES=/etc/xml/catalog xmllint --nonet --noent --loaddtd "
                                  "--xpath 'string(//*[local-name()=\"tr\"][2]/*[12])' " + shellQuote(page), false);
  EXPECT_EQ("46\u00B0 03' 12.5\" \u010D\u0161\u017E \u0160\u017D\n", text.out);
}

TEST(ExportXhtmlBrowser, ChromiumDrawsTheTableOfTenPhotographs) {
  std::string browser = haveProgram("chromium") ? "chromium" : haveProgram("chromium-browser") ? "chromium-browser" : "";
  if (browser.empty()) GTEST_SKIP() << "Chromium (chromium) is not installed";
  std::vector<std::string> files = corpusTargets(10);
  if (files.empty()) GTEST_SKIP() << "photo corpus not found (set QM_CORPUS_DIR)";
  std::string page = buildDir() + "/screenshots/export-ten-photos.htm";
  runCommand("mkdir -p " + shellQuote(buildDir() + "/screenshots"));
  ASSERT_TRUE(exportFiles(page, files, CodePageWestern));
  std::string common = "timeout 120 " + browser + " --headless --no-sandbox --disable-gpu --user-data-dir=" +
                       shellQuote(buildDir() + "/export-chromium-profile") + " ";
  std::string png = buildDir() + "/screenshots/export-ten-photos.png";
  // A picture from an earlier run would pass the check below.
  std::remove(png.c_str());
  CommandResult shot = runCommand(common + "--screenshot=" + shellQuote(png) + " --window-size=1280,900 " +
                                  shellQuote("file://" + page));
  EXPECT_TRUE(exists(png)) << shot.out;
  CommandResult dom = runCommand(common + "--dump-dom " + shellQuote("file://" + page), false);
  ASSERT_EQ(0, dom.status);
  size_t rows = 0;
  // Counts the header row and one row for each file, so ten photographs give eleven.
  for (size_t at = dom.out.find("<tr>"); at != std::string::npos; at = dom.out.find("<tr>", at + 1)) ++rows;
  EXPECT_EQ(files.size() + 1, rows);
  size_t header = dom.out.find("<tr>");
  ASSERT_NE(std::string::npos, header);
  std::string headerRow = dom.out.substr(header, dom.out.find("</tr>", header) - header);
  EXPECT_NE(std::string::npos, headerRow.find("<td class=\"header\"><b>Name</b></td>")) << headerRow;
  EXPECT_NE(std::string::npos, dom.out.find("<a href=\"file://"));
}

// ---- A full file system -------------------------------------------------------------------

TEST(ExportFullDisk, WriteErrorsAreReportedAndLeaveTheOutputAsItWas) {
  std::vector<std::string> files = corpusTargets(corpusJpegFiles().size());
  files.push_back(writeHostileFiles(testScratchDir())[0]);
  std::string small = buildDir() + "/export-small-fs";
  mkdir(small.c_str(), 0755);
  // Mounting needs privileges. With pages of 4 KiB the 16 KiB hold four, and the short old table
  // takes one.
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0)
    GTEST_SKIP() << "no small tmpfs can be mounted here (mount: " << std::strerror(errno) << ")";
  std::string list;
  for (const std::string& f : files) list += " " + shellQuote(f);
  // An existing table keeps its bytes; a new one is not made, not even in part.
  const std::string existing = small + "/old.htm", fresh = small + "/list.htm";
  writeFileBytes(existing, Bytes{'o', 'l', 'd', ' ', 't', 'a', 'b', 'l', 'e'});
  for (const std::string& target : {existing, fresh}) {
    EXPECT_FALSE(exportFiles(target, files, CodePageWestern)) << target;
    CliRun r = runCli("export --force " + shellQuote(target) + list);  // the old table replaced, were the disk not full
    EXPECT_EQ(1, r.status) << target;
    // The message ends in the system's text for ENOSPC, so the error number of the failed write
    // has to reach the command line unchanged.
    EXPECT_NE(std::string::npos, r.out.find("cannot write '" + target + "' completely: The file cannot be written (" +
                                            std::strerror(ENOSPC) + ")"))
        << r.out;
  }
  EXPECT_EQ("old table", readText(existing));
  EXPECT_FALSE(exists(fresh));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(small)) names.push_back(e.path().filename().string());
  EXPECT_EQ(std::vector<std::string>{"old.htm"}, names) << "no temporary file left behind";
  // Only EXPECT checks stand between the mount and this line; an ASSERT would return early and
  // leave the file system mounted.
  umount(small.c_str());
}

}  // namespace
