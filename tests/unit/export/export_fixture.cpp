// The hostile fixture files and the helpers of the export tests (see export_fixture.h).
#include "export_fixture.h"

#include <cstdio>
#include <filesystem>

#include "../exif/tiff_fixture.h"
#include "../jpeg/jpeg_fixture.h"
#include "xml/code_page_tables.h"
#include "xmp/xmp_reader.h"

namespace {

// Builds JPEG files whose metadata is awkward for the export formats and runs exports over them.
// Tag texts, an XMP body and a comment become one small file each, and the paths come back in a
// fixed order that tests index into. One helper drives the export through begin, add and finish;
// GatheredTable fills an ExportTable on its own, so a test can compare what a reader got back with
// the gathered cells. Those cells are code page bytes, so they must be converted with the class
// they were gathered with.
Bytes asBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A baseline frame, JFIF, EXIF (IFD0 ASCII tags), optional XMP packet and a comment.
Bytes hostileJpeg(const std::vector<std::pair<uint16_t, std::string>>& tags, const std::string& xmpBody,
                  const std::string& comment) {
  TiffBuilder t(false);
  for (const auto& tag : tags) t.ascii(0, tag.first, tag.second);
  JpegBuilder b;
  b.soi().jfif(1, 2, 1, 72, 72).exif(t.build());
  if (!xmpBody.empty()) {
    // The explicit length of 29 keeps the zero byte that ends the signature; a plain C string
    // conversion would drop it.
    std::string packet = std::string(XmpSignature, 29) +
                         "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                         "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>" +
                         xmpBody + "</rdf:RDF></x:xmpmeta>";
    b.segment(0xE1, asBytes(packet));
  }
  if (!comment.empty()) b.segment(0xFE, asBytes(comment));
  b.frame(16, 8, {{1, 0x11, 0}});
  return b.eoi().bytes;
}

bool saveFile(const std::string& path, const Bytes& bytes) { return writeFileBytes(path, bytes); }

}  // namespace

std::vector<std::string> writeHostileFiles(const std::string& folder) {
  std::vector<std::string> paths;
  // Holds 59 characters, so whatever is appended next is the 60th: 59 + 1 + 10 gives the 70 of the
  // second file.
  std::string sixty(59, 'a');
  // 1: quotes, SQL, markup, line breaks, tabs; a comment of 300 characters (never cut).
  std::string longComment;
  // Eleven characters thirty times give 330.
  for (int i = 0; i < 30; ++i) longComment += "O'Neil\\ <&>";
#ifdef _WIN32
  std::string p1 = folder + "/quotes 'and' & more.jpg";  // no double quote in a Windows name
#else
  std::string p1 = folder + "/quotes 'and' \"markup\" & more.jpg";
#endif
  saveFile(p1, hostileJpeg({{0x010E, "It's a \"quoted\" back\\slash"},
                            {0x013B, "'); DROP TABLE photo_list; --"},
                            {0x8298, "line1\nline2\r\nline3\tTabbed"},
                            {0x0110, "<b>bold</b> &amp; </td></tr>"}},
                           "<rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/' "
                           "xmlns:q='urn:q' xmlns='urn:d'><ID>7</ID><Width>9</Width><dc:format>x &lt; y &amp; \"z\" 'q' \\ \xC4\x8D\xC5\xA1\xC5\xBE"
                           "</dc:format><q:a_b>one</q:a_b><q:a.b>two</q:a.b></rdf:Description>",
                           longComment));
  paths.push_back(p1);
  // 2: high bytes (degree sign, c/s/z with caron in Windows-1250), control bytes, cuts inside
  // an escape: a backslash and a quote as the 60th character of a 70-character value.
  std::string p2 = folder + "/high.jpg";
  saveFile(p2, hostileJpeg({{0x010F, "46\xB0 03' 12.5\" \xE8\x9A\x9E \x8A\x8E"},
                            {0x0110, sixty + "\\" + std::string(10, 'b')},
                            {0x0131, sixty + "'" + std::string(10, 'c')},
                            {0x013B, "ctl\x01\x02\x1A\x7F end"},
                            {0x8298, "undefined \x81 and \x90 bytes"}},
                           "", "comment \xB0 with\ttab"));
  paths.push_back(p2);
  // 3: a path over 255 characters (natively; Windows paths stop at 260) and a file that is no
  // JPEG at all.
  std::string deep = folder;
#ifndef _WIN32
  // Three names of 90 characters and their slashes add 273 to the path, past 255, while each
  // single name stays below the usual limit of 255.
  for (int i = 0; i < 3; ++i) deep += "/" + std::string(90, char('p' + i));
  std::error_code ec;
  std::filesystem::create_directories(deep, ec);
#endif
  std::string p3 = deep + "/not a photo.jpg";
  saveFile(p3, asBytes("plain text, not a JPEG file"));
  paths.push_back(p3);
  return paths;
}

std::vector<std::string> corpusTargets(size_t count) {
  std::vector<std::string> files = corpusJpegFiles(), out;
  // The index wraps: three files and a count of five give 0, 1, 2, 0, 1. The test for an empty
  // list comes first, as it also prevents a modulo by zero.
  for (size_t i = 0; !files.empty() && out.size() < count; ++i) out.push_back(files[i % files.size()]);
  return out;
}

bool exportFiles(const std::string& output, const std::vector<std::string>& paths, int32_t codePageClass) {
  MetadataExport run;
  // After a failed begin nothing is added or finished; otherwise the finish alone decides the
  // result.
  if (!BeginMetadataExport(&run, output.c_str(), codePageClass)) return false;
  for (const std::string& p : paths) AddMetadataExportFile(&run, p.c_str());
  return FinishMetadataExport(&run, true);
}

GatheredTable::GatheredTable(const std::vector<std::string>& paths, int32_t codePageClass) {
  InitExportTable(&table);
  for (const std::string& p : paths) AddExportFile(&table, p.c_str(), codePageClass);
}

std::string toUtf8(const char* text, int32_t codePageClass) {
  std::string out;
  // The unsigned pointer keeps bytes from 0x80 up positive for the table index, and a null text
  // gives an empty string.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p) {
    // Class 2 picks the Windows-1250 table and every other value the 1252 table; both start at
    // byte 0x80. With class 2 the byte 0xE8 is U+010D and leaves as C4 8D.
    unsigned c = *p < 0x80 ? *p : (codePageClass == 2 ? cp1250Upper : cp1252Upper)[*p - 0x80];
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::vector<std::string> GatheredTable::utf8Row(int32_t r, int32_t codePageClass) const {
  ExportRowCells walk;
  InitRowCells(&walk, &table);
  std::vector<std::string> row;
  if (!LoadRowCells(&walk, r)) return row;
  for (const char* cell : walk.cells) row.push_back(toUtf8(cell, codePageClass));
  return row;
}

std::vector<std::string> GatheredTable::utf8Titles(int32_t codePageClass) const {
  std::vector<std::string> titles;
  for (int32_t c = 0; c < EntryCount(&table.columns); ++c) titles.push_back(toUtf8(ColumnTitle(&table, c), codePageClass));
  return titles;
}

#ifndef _WIN32
bool haveProgram(const std::string& program) {
  return runCommand("command -v " + shellQuote(program) + " >/dev/null").status == 0;
}

std::string shellQuote(const std::string& text) {
  std::string out = "'";
  // Single quotes make the shell take everything literally except the quote itself, which closes
  // the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}
#endif
