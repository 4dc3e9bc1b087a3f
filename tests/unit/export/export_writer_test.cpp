// The three export formats byte for byte on small hand-made tables: format from the path, the
// header and rows of each format, SQL names and literals, the XHTML escapes and references, the
// text format's tab and line-break mend, tables without rows or columns, and sink failures.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "batch/export_writer.h"
#include "jpeg/jpeg_file.h"

namespace {

// Compares the export writer's output with expected bytes on tables built in memory. Table turns
// literals into an ExportTable and clears it again; write sends it through the preamble, table and
// closing calls, which must come in that order, and flushes the sink. MemorySink receives the
// flushed bytes in a string, which the tests compare whole or search for a part, and can be told
// to refuse them. The rules for formats, link URLs and SQL column names are also tested by calling
// their functions directly.
struct MemorySink {
  std::unique_ptr<ExportSink> sink{new ExportSink};
  std::string bytes;
  bool fail = false;
  MemorySink() {
    // The callback captures nothing and finds the object through the user argument, so a
    // MemorySink must stay where it was constructed. Returning false reports a failed write to the
    // sink.
    InitExportSink(sink.get(), [](void* user, const char* b, size_t n) {
      MemorySink* self = static_cast<MemorySink*>(user);
      if (self->fail) return false;
      self->bytes.append(b, n);
      return true;
    }, this);
  }
  ExportSink* get() { return sink.get(); }
};

// A table from titles and rows of {column, cell}; nullptr titles and cells stay null.
struct Table {
  ExportTable table;
  Table(const std::vector<const char*>& titles, const std::vector<std::vector<std::pair<int, const char*>>>& rows) {
    InitExportTable(&table);
    for (const char* t : titles) AddTextEntry(&table.columns, 0, t, false);
    for (const auto& cells : rows) {
      PropertyList* row = NewPropertyList();
      for (const auto& c : cells) AddTextEntry(row, c.first, c.second, false);
      AddChildEntry(&table.rows, 0, row);
    }
  }
  ~Table() { ClearExportTable(&table); }
};

std::string write(ExportFormat format, int32_t codePage, const ExportTable* table, bool collected = true) {
  MemorySink m;
  ExportStyle style{format, codePage};
  WriteExportPreamble(m.get(), style);
  // With collected false no table is written and the closing is told so; the result is then only
  // what preamble and closing write.
  if (collected) WriteExportTable(m.get(), style, table);
  WriteExportClosing(m.get(), style, collected);
  EXPECT_TRUE(FlushExportSink(m.get()));
  return m.bytes;
}

// Two files, the first with only the tag A, the second with only B.
Table twoFiles() { return Table({"Name", "A", "B"}, {{{0, "C:\\a.jpg"}, {1, "x"}}, {{0, "C:\\b.jpg"}, {2, "y"}}}); }

// Holds the charset of Windows-1252, so only pages written with class 3 can be compared with it as
// a whole.
const char XhtmlHead[] =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
    "<html>\r\n<head>\r\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\" />\r\n"
    "<title>EXIF metadata</title>\r\n<style type=\"text/css\">\r\n"
    "  body {font-family:Arial, Verdana, Helvetica, Helv, sans-serif; font-size:11px;}\r\n"
    "  table {margin:0px; padding:0px; border-width:0px; border-color:#000000;}\r\n"
    "  td {margin:0px; padding:0px 10px 0px 10px; border-width:1px; border-color:#000000; white-space:nowrap;}\r\n"
    "  .header {margin:0px; padding:0px 10px 0px 10px; border-width:1px; border-color:#000000; color:#FFFFFF; "
    "background-color:#0000FF; white-space:nowrap;}\r\n"
    "</style>\r\n</head>\r\n<body>\r\n"
    "  <table border=\"1\" cellpadding=\"0\" cellspacing=\"0\">\r\n";
const char XhtmlClosing[] = "  </table>\r\n</body>\r\n</html>\r\n";

TEST(ExportFormat, FromTheOutputPath) {
  // The first three letters of the extension decide, in upper or lower case: list.sqlite counts as
  // SQL, while list.cs and a.ht are too short and fall back to text.
  struct {
    const char* path;
    ExportFormat format;
  } cases[] = {
      {"C:\\photos\\list.HTML", ExportFormatXhtml}, {"list.htm", ExportFormatXhtml},
      {"list.sqlite", ExportFormatSql},             {"LIST.SQL", ExportFormatSql},
      {"list.csv", ExportFormatCsv},                {"LIST.CSV", ExportFormatCsv},
      {"list.cs", ExportFormatText},                {"C:\\photos\\list", ExportFormatText},
      {".htm", ExportFormatText},  // a dot at index 0 is not looked at
      {"a.ht", ExportFormatText},                   {"a.sq.txt", ExportFormatText},
  };
  for (const auto& c : cases) EXPECT_EQ(c.format, ExportFormatOf(c.path)) << c.path;
  EXPECT_STREQ("windows-1250", ExportCharsetName(CodePageCentralEurope));
  EXPECT_STREQ("windows-1252", ExportCharsetName(CodePageWestern));
}

TEST(ExportText, HeaderEmptyLineAndRowsWithEmptyCells) {
  Table t = twoFiles();
  // Every cell is followed by a tab, the last one too. The first file lacks B, so its row ends in
  // two tabs before the line break.
  EXPECT_EQ("Name\tA\tB\t\r\n\r\nC:\\a.jpg\tx\t\t\r\nC:\\b.jpg\t\ty\t\r\n", write(ExportFormatText, 3, &t.table));
}

TEST(ExportText, TabsAndLineBreaksInACellDoNotShiftOrSplitTheRow) {
  Table t({"Na\tme", nullptr, "C"}, {{{0, "a\tb"}, {1, "l1\r\nl2\nl3"}, {2, "\xB0\x01"}}});
  // Each tab, carriage return and line feed becomes one space, so the pair after l1 leaves two
  // spaces. Other bytes pass unchanged, and a null title leaves its header cell empty.
  EXPECT_EQ("Na me\t\tC\t\r\n\r\na b\tl1  l2 l3\t\xB0\x01\t\r\n", write(ExportFormatText, 3, &t.table));
}

TEST(ExportXhtml, HeadRowsAndClosingByteForByte) {
  Table t = twoFiles();
  // The link turns the backslashes of the path into slashes, while the visible text keeps them. An
  // absent cell still gets a td, so the columns stay in line.
  std::string expected = std::string(XhtmlHead) +
                         "    <tr>\r\n"
                         "      <td class=\"header\"><b>Name</b></td>\r\n"
                         "      <td class=\"header\"><b>A</b></td>\r\n"
                         "      <td class=\"header\"><b>B</b></td>\r\n"
                         "    </tr>\r\n"
                         "    <tr>\r\n"
                         "      <td><a href=\"file:///C:/a.jpg\">C:\\a.jpg</a></td>\r\n"
                         "      <td>x</td>\r\n"
                         "      <td>&nbsp;</td>\r\n"
                         "    </tr>\r\n"
                         "    <tr>\r\n"
                         "      <td><a href=\"file:///C:/b.jpg\">C:\\b.jpg</a></td>\r\n"
                         "      <td>&nbsp;</td>\r\n"
                         "      <td>y</td>\r\n"
                         "    </tr>\r\n" +
                         XhtmlClosing;
  EXPECT_EQ(expected, write(ExportFormatXhtml, 3, &t.table));
  std::string slovenian = write(ExportFormatXhtml, 2, &t.table);
  EXPECT_NE(std::string::npos, slovenian.find("charset=windows-1250\" />\r\n"));
}

TEST(ExportXhtml, EscapesReferencesAndPlaceholders) {
  Table t({"T<&>\"", "", "\xE8"}, {{{1, "a&b<c>d\"e"}, {2, "\xB0\xE8\t\n\x01\x1F\x7F"}}, {{0, "C:\\x \"y\" & z\xE8.jpg"}}});
  std::string page = write(ExportFormatXhtml, CodePageCentralEurope, &t.table);
  // XML 1.0 cannot hold 0x01 or 0x1F, not even as references, so they become U+FFFD, which is
  // 65533; tab, line feed and 0x7F are allowed. In the link 0xE8 is written as the UTF-8 of
  // U+010D, %C4%8D.
  for (const char* part : {
           "<td class=\"header\"><b>T&lt;&amp;&gt;\"</b></td>\r\n",    // " stays in text
           "<td class=\"header\"><b>&nbsp;</b></td>\r\n",               // empty title
           "<td class=\"header\"><b>&#269;</b></td>\r\n",              // 0xE8 in Windows-1250
           "<td><a href=\"file://\">&nbsp;</a></td>\r\n",              // row without a path
           "<td>a&amp;b&lt;c&gt;d\"e</td>\r\n",
           "<td>&#176;&#269;&#9;&#10;&#65533;&#65533;\x7F</td>\r\n",   // references; no control byte
           "<td><a href=\"file:///C:/x%20&quot;y&quot;%20&amp;%20z%C4%8D.jpg\">C:\\x \"y\" &amp; z&#269;.jpg</a></td>\r\n",
       })
    EXPECT_NE(std::string::npos, page.find(part)) << part;
  // Under Windows-1252 the same byte is another letter.
  EXPECT_NE(std::string::npos, write(ExportFormatXhtml, CodePageWestern, &t.table).find("<b>&#232;</b>"));
  // Letters above 127 are written as references, so the page does not depend on the charset its
  // reader assumes.
  for (unsigned char c : page) EXPECT_LT(c, 0x80);
}

// The page's links open the file: a file:/// URL of the full path, the bytes that break a URL
// percent-encoded, characters above 127 as their UTF-8.
TEST(ExportXhtml, LinksAreFileUrlsOfTheFullPath) {
  struct Case {
    const char* path;
    // The folder that a relative path is joined to; an absolute path ignores it, and with null a
    // relative path is used as it is.
    const char* linkFolder;
    int32_t codePageClass;
    const char* url;
  } const cases[] = {
      {"C:\\Photos\\a b.jpg", nullptr, CodePageWestern, "file:///C:/Photos/a%20b.jpg"},
      {"C:\\P\\#1 100%?.jpg", nullptr, CodePageWestern, "file:///C:/P/%231%20100%25%3F.jpg"},
      {"C:\\\xC8" "as\\caf\xE9.jpg", nullptr, CodePageCentralEurope, "file:///C:/%C4%8Cas/caf%C3%A9.jpg"},
      {"C:\\caf\xE9.jpg", nullptr, CodePageWestern, "file:///C:/caf%C3%A9.jpg"},
      {"C:\\tab\there\x7F.jpg", nullptr, CodePageWestern, "file:///C:/tab%09here%7F.jpg"},
      {"\\\\server\\share\\a.jpg", nullptr, CodePageWestern, "file://server/share/a.jpg"},
      {"photos\\a.jpg", "C:\\Work", CodePageWestern, "file:///C:/Work/photos/a.jpg"},
      {"photos/a b.jpg", "/home/ana", CodePageWestern, "file:///home/ana/photos/a%20b.jpg"},
      {"/home/ana/\xC4\x8D\\x.jpg", "/tmp", CodePageWestern, "file:///home/ana/%C4%8D%5Cx.jpg"},  // UTF-8 name
      {"/home/ana/caf\xE9.jpg", nullptr, CodePageWestern, "file:///home/ana/caf%C3%A9.jpg"},       // not UTF-8
      {"a.jpg", nullptr, CodePageWestern, "file:///a.jpg"},
  };
  // In a Windows path a backslash becomes a slash, and the server of a network path takes the
  // host's place. In a path that starts with a slash, a backslash belongs to the name and is
  // encoded as %5C; there, valid UTF-8 is encoded as it stands, and other bytes go through the
  // code page first, as E9 becomes C3 A9.
  for (const Case& c : cases) EXPECT_EQ(c.url, ExportFileUrl(c.path, c.linkFolder, c.codePageClass)) << c.path;
}

TEST(ExportCsv, ByteOrderMarkQuotedFieldsAndUtf8) {
  // The literal is split after \xC8 because the letter a is a hexadecimal digit and would be read
  // as part of the escape.
  Table t({"Name", "A,B", "\xC8" "as"},
          {{{0, "C:\\a.jpg"}, {1, "say \"hi\""}, {2, "line1\r\nline2\ttab"}}, {{0, "C:\\b.jpg"}, {2, "46\xB0 \xE8"}}});
  // A comma, a quote or a line break puts the field in quotes, and quotes inside are doubled. An
  // absent cell leaves nothing between its commas.
  EXPECT_EQ("\xEF\xBB\xBF"
            "Name,\"A,B\",\xC4\x8C" "as\r\n"
            "C:\\a.jpg,\"say \"\"hi\"\"\",\"line1\r\nline2\ttab\"\r\n"
            "C:\\b.jpg,,46\xC2\xB0 \xC4\x8D\r\n",
            write(ExportFormatCsv, CodePageCentralEurope, &t.table));
  Table empty({}, {});
  EXPECT_EQ("\xEF\xBB\xBF", write(ExportFormatCsv, CodePageWestern, &empty.table, false));
}

TEST(ExportXhtml, TablesWithoutColumnsOrRowsStayValid) {
  Table empty({}, {});
  // XHTML wants at least one row in a table and one cell in a row, so a table without columns gets
  // this header row.
  std::string placeholderRow = "    <tr>\r\n      <td class=\"header\"><b>&nbsp;</b></td>\r\n    </tr>\r\n";
  EXPECT_EQ(std::string(XhtmlHead) + placeholderRow + XhtmlClosing, write(ExportFormatXhtml, 3, &empty.table));
  EXPECT_EQ(std::string(XhtmlHead) + placeholderRow + XhtmlClosing, write(ExportFormatXhtml, 3, &empty.table, false));
}

TEST(ExportSql, ScriptByteForByte) {
  Table t = twoFiles();
  // The INSERT names no columns, so each row must give a value for all of them in order, with NULL
  // for an absent cell. MySQL's latin1 is Windows-1252, which is why that name stands in SET
  // NAMES.
  EXPECT_EQ(
      "DROP TABLE IF EXISTS photo_list;\r\n\r\nSET NAMES latin1;\r\n\r\n"
      "CREATE TABLE photo_list (\r\n  id int(10) unsigned NOT NULL auto_increment,\r\n"
      "  `name` mediumtext NULL default NULL,\r\n  `a` mediumtext NULL default NULL,\r\n"
      "  `b` mediumtext NULL default NULL,\r\n  PRIMARY KEY (id)\r\n) DEFAULT CHARSET=utf8;\r\n\r\n"
      "INSERT INTO photo_list VALUES \r\n"
      "(1,'C:\\\\a.jpg','x',NULL),\r\n"
      "(2,'C:\\\\b.jpg',NULL,'y');\r\n",
      write(ExportFormatSql, 3, &t.table));
  Table one({"Name"}, {{{0, "O'Neil\\"}}});
  std::string script = write(ExportFormatSql, CodePageCentralEurope, &one.table);
  EXPECT_NE(std::string::npos, script.find("SET NAMES cp1250;\r\n"));
  std::string last = "\r\n(1,'O\\'Neil\\\\');\r\n";
  EXPECT_EQ(last, script.substr(script.size() - last.size()));
}

TEST(ExportSql, LiteralsKeepEveryByteThroughATextModeReader) {
  // Byte 0x1A ends the input for some Windows text readers, hence its escape \Z, and a text mode
  // could rewrite raw line breaks. An empty text is stored as NULL, like an absent cell.
  Table t({"V"}, {{{0, "a\nb\rc\x1A" "d\te"}}, {{0, "x\x81y"}}, {{0, ""}}});
  std::string western = write(ExportFormatSql, CodePageWestern, &t.table);
  EXPECT_NE(std::string::npos, western.find("(1,'a\\nb\\rc\\Zd\te'),\r\n(2,'x\x81y'),\r\n(3,NULL);\r\n"));
  // 0x81 is no character of Windows-1250: that value is written as UTF-8 of U+0081.
  std::string central = write(ExportFormatSql, CodePageCentralEurope, &t.table);
  EXPECT_NE(std::string::npos, central.find("(2,_utf8 X'78C28179'),\r\n"));
}

TEST(ExportSql, EveryByteThatWindows1250LeavesUndefinedGivesAUtf8Literal) {
  // Each undefined byte alone, first and last in its value; its neighbours, which 1250 defines
  // (the euro sign, quotation marks, the per mille sign, S and Z with caron), stay quoted text.
  const struct {
    const char* value;
    const char* literal;
  } cases[] = {
      {"\x81", "_utf8 X'C281'"},        {"\x83z", "_utf8 X'C2837A'"},    {"a\x88", "_utf8 X'61C288'"},
      {"a\x90z", "_utf8 X'61C2907A'"},  {"ab\x98", "_utf8 X'6162C298'"}, {"\x8A\x98", "_utf8 X'C5A0C298'"},
      {"\x80\x82\x84\x89\x91\x99\x8A\x8E", "'\x80\x82\x84\x89\x91\x99\x8A\x8E'"},
  };
  // One undefined byte turns the whole value into hexadecimal UTF-8. In 8A 98 the first byte is a
  // defined letter, U+0160, yet it is written as C5A0 along with C298 for the undefined one.
  for (const auto& c : cases) {
    Table t({"V"}, {{{0, c.value}}});
    std::string script = write(ExportFormatSql, CodePageCentralEurope, &t.table);
    EXPECT_NE(std::string::npos, script.find("(1," + std::string(c.literal) + ");\r\n")) << c.literal << "\n" << script;
  }
}

TEST(ExportSql, ColumnNames) {
  Table t({"\x8Atevilo komponent", "ISO speed rating", "35mm focal length", nullptr, "", "Precision", "ID",
           "a:b", "a b", "A-B", std::string(100, 'x').c_str(), std::string(100, 'x').c_str(), "c3", "\xE8\x9A\x9E"},
          {});
  std::vector<std::string> names = SqlColumnNames(&t.table.columns);
  // Accents and capitals are dropped, and other characters become underscores, as does a leading
  // digit. A null or empty title is named by its index, as c3. A name already taken gets its index
  // appended: ID at 6 meets the id column and becomes id_6. The suffix has to fit into MySQL's
  // limit of 64 characters, so the second long title keeps 61 and adds _11.
  std::vector<std::string> expected = {"stevilo_komponent", "iso_speed_rating", "_5mm_focal_length", "c3", "c4",
                                       "precision", "id_6", "a_b", "a_b_8", "a_b_9", std::string(64, 'x'),
                                       std::string(61, 'x') + "_11", "c3_12", "csz"};
  EXPECT_EQ(expected, names);
  std::string script = write(ExportFormatSql, 3, &t.table);
  // Precision is a reserved word in SQL, so it works as a name only inside backquotes.
  EXPECT_NE(std::string::npos, script.find("  `precision` mediumtext NULL default NULL,\r\n"));
}

TEST(ExportSql, NoRowsGiveOnlyTheEmptyTable) {
  Table t({"Name"}, {});
  std::string script = write(ExportFormatSql, 3, &t.table);
  EXPECT_EQ(std::string::npos, script.find("INSERT"));
  EXPECT_EQ("  PRIMARY KEY (id)\r\n) DEFAULT CHARSET=utf8;\r\n", script.substr(script.size() - 45));
  EXPECT_EQ("DROP TABLE IF EXISTS photo_list;\r\n\r\nSET NAMES latin1;\r\n\r\n", write(ExportFormatSql, 3, &t.table, false));
}

TEST(ExportSql, LongScriptsAreSplitIntoStatementsOfAboutOneMegabyte) {
  // Two rows of 400,000 stay below the limit and the third passes it, so rows 1 to 3 share a
  // statement of about 1.2 million characters and row 4 opens the next.
  std::string big(400000, 'v');
  Table t({"V"}, {{{0, big.c_str()}}, {{0, big.c_str()}}, {{0, big.c_str()}}, {{0, big.c_str()}}});
  std::string script = write(ExportFormatSql, 3, &t.table);
  size_t first = script.find("INSERT INTO photo_list VALUES \r\n(1,");
  size_t second = script.find(");\r\nINSERT INTO photo_list VALUES \r\n(4,");
  EXPECT_NE(std::string::npos, first);
  EXPECT_NE(std::string::npos, second);
  EXPECT_NE(std::string::npos, script.find("),\r\n(2,"));
  EXPECT_EQ(");\r\n", script.substr(script.size() - 4));
}

TEST(ExportSink, AFailedWriteIsKept) {
  MemorySink m;
  SinkText(m.get(), "abc");
  EXPECT_TRUE(FlushExportSink(m.get()));
  m.fail = true;
  SinkText(m.get(), "def");
  EXPECT_FALSE(FlushExportSink(m.get()));
  m.fail = false;
  // The callback would accept bytes again, but ghi is not passed on either: the string still holds
  // only abc.
  SinkText(m.get(), "ghi");
  EXPECT_FALSE(FlushExportSink(m.get()));  // sticky: the file is incomplete
  EXPECT_EQ("abc", m.bytes);
  // Two full buffers and five more bytes show that nothing is lost or repeated where the text
  // crosses a buffer's end.
  std::string large(ExportSinkBufferSize * 2 + 5, 'z');
  MemorySink n;
  SinkBytes(n.get(), large.data(), large.size());
  EXPECT_TRUE(FlushExportSink(n.get()));
  EXPECT_EQ(large, n.bytes);
}

}  // namespace
