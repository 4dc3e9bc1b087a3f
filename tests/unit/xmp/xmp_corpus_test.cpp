// XMP rows of the real photographs against exiftool as the oracle: every row whose property
// exiftool also reports under the same name must carry the same value, allowing for exiftool's
// own forms of dates and numbers. Rows the reader flattens (structures) have no exiftool twin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "metadata/load_jpeg_file.h"
#include "reference_tools.h"
#include "test_paths.h"
#include "xmp_oracle.h"
#include "xml/xml_encoding.h"
#include "xml/xml_parser.h"
#include "xmp/xmp_reader.h"

namespace {

bool oracleAvailable() {
#ifdef _WIN32
  return toolAvailable("perl");  // its answers recorded at build time
#else
  return std::system("perl -MImage::ExifTool -e 1 >/dev/null 2>&1") == 0;
#endif
}

std::string escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  return out;
}

// UTF-8 from the oracle, in code page 1252 with blanks, as the reader shows it.
std::string toCodePage(const std::string& utf8) {
  XmlString wide;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char b = utf8[i];
    unsigned long c = b;
    size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (n > 1) c = b & (0x7F >> n);
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k) c = c << 6 | (utf8[i + k] & 0x3F);
    wide.push_back(c > 0xFFFF ? u'_' : static_cast<char16_t>(c));
    i += n;
  }
  std::string out;
  xmlToEightBit(wide, XmlEncodingCp1252, ' ', &out);
  return out;
}

std::multimap<std::string, std::string> oracleValues(const std::string& path) {
  std::multimap<std::string, std::string> values;
  std::string answer = scratchDir() + "/xmp_oracle.txt";
  if (!runReferenceTool("perl", oracleScript, path, answer)) return values;
  std::string line;
  for (unsigned char c : readFileBytes(answer)) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    size_t tab = line.find('\t');
    if (tab != std::string::npos) values.emplace(line.substr(0, tab), toCodePage(line.substr(tab + 1)));
    line.clear();
  }
  return values;
}

bool asNumber(const std::string& s, double* value) {
  if (s.empty()) return false;
  char* end = nullptr;
  double a = std::strtod(s.c_str(), &end);
  if (end == s.c_str()) return false;
  if (*end == '/') {
    const char* start = end + 1;
    double b = std::strtod(start, &end);
    if (end == start || b == 0) return false;
    a /= b;
  }
  if (*end) return false;
  *value = a;
  return true;
}

// exiftool writes XMP dates as "YYYY:MM:DD HH:MM:SS".
std::string exiftoolDate(const std::string& s) {
  std::string d = s;
  if (d.size() >= 10 && d[4] == '-' && d[7] == '-') {
    d[4] = d[7] = ':';
    if (d.size() > 10 && d[10] == 'T') d[10] = ' ';
  }
  return d;
}

bool agrees(const std::string& ours, const std::string& theirs) {
  if (ours == theirs || exiftoolDate(ours) == theirs) return true;
  double a, b;
  if (asNumber(ours, &a) && asNumber(theirs, &b)) return std::fabs(a - b) <= 1e-5 * std::fmax(1.0, std::fabs(b));
  return false;
}

TEST(XmpCorpus, RowsAgreeWithExiftool) {
  QM_REQUIRE_CORPUS();
  if (!oracleAvailable()) GTEST_SKIP() << "exiftool (Image::ExifTool for perl) not installed";
  for (const char* name : corpusWithXmp) {
    std::string path = corpusFile(name);
    JpegFile file;
    initJpegFile(&file);
    file.codePage = CodePageWestern;
    loadJpegFile(&file, path.c_str(), false, true);
    std::multimap<std::string, std::string> oracle = oracleValues(path);
    int compared = 0;
    for (int i = 0; i < file.rowCount[RowListXmp]; ++i) {
      const PropertyRow& row = file.rows[RowListXmp][i];
      std::string id = row.name;
      if (id.find(':') != std::string::npos) id = id.substr(id.find(':') + 1);
      auto range = oracle.equal_range(id);
      if (range.first == range.second) continue;  // flattened here, or named otherwise there
      bool any = false;
      std::string seen;
      for (auto it = range.first; it != range.second; ++it) {
        any = any || agrees(escaped(row.value), it->second);
        seen += " [" + it->second + "]";
      }
      ++compared;
      EXPECT_TRUE(any) << name << ": " << row.name << " = [" << escaped(row.value) << "], exiftool:" << seen;
    }
    EXPECT_GT(file.rowCount[RowListXmp], 0) << name;
    EXPECT_GT(compared, 0) << name;
    releaseJpegFile(&file);
  }
}

// The packets of the corpus parse with a declaration required only when they begin with one;
// none of them does (they open with the xpacket instruction), so each is refused with 201.
TEST(XmpCorpus, PacketsAndTheDeclaration) {
  QM_REQUIRE_CORPUS();
  const std::string signature = std::string("http://ns.adobe.com/xap/1.0/") + '\0';
  for (const char* name : corpusWithXmp) {
    std::vector<unsigned char> bytes = readFileBytes(corpusFile(name));
    std::string all(bytes.begin(), bytes.end());
    size_t at = all.find(signature);
    ASSERT_NE(std::string::npos, at) << name;
    size_t length = static_cast<unsigned char>(all[at - 2]) << 8 | static_cast<unsigned char>(all[at - 1]);
    std::string packet = all.substr(at + signature.size(), length - 2 - signature.size());
    XmlParseOptions options;
    options.declarationOptional = false;
    options.skipDeclarationChecks = options.dropWhitespaceText = true;
    options.defaultEncoding = XmlEncodingUtf8;
    XmlParser* parser = nullptr;
    createXmlParser(&parser);
    CDOMDocument* document = nullptr;
    int result = parseXml(parser, nullptr, reinterpret_cast<const unsigned char*>(packet.data()), packet.size(),
                          options, &document);
    bool declared = packet.compare(0, 5, "<?xml") == 0;
    EXPECT_EQ(declared ? 0 : 201, result) << name;
    destroyDocument(document);
    options.declarationOptional = true;
    EXPECT_EQ(0, parseXml(parser, nullptr, reinterpret_cast<const unsigned char*>(packet.data()), packet.size(),
                          options, &document))
        << name;
    destroyDocument(document);
    destroyXmlParser(parser);
  }
}

}  // namespace
