// Input forms and encodings of the parser, and the UTF-16 to 8-bit conversion.
#include <gtest/gtest.h>

#include "xml_outline.h"

namespace {

// Feeds the parser the same kind of short document in many byte forms, and tests the way back from
// UTF-16 units to 8-bit code pages. The three widening helpers turn ASCII literals into UTF-16 or
// UCS-4 bytes for the table of forms, and the position test reuses one of them. Encodings are
// passed as plain numbers throughout; the name lookup test shows which names belong to 2 through
// 7, with 0 for a name that is not listed. The conversion tests go through convert(), which also
// checks the result code.
std::string utf16le(const std::string& ascii, bool mark) {
  std::string s = mark ? std::string("\xFF\xFE", 2) : std::string();
  for (char c : ascii) s += c, s += '\0';
  return s;
}
// The zero byte comes first here, so '<' becomes 00 3C. This holds for ASCII only, where the high
// byte of the unit is zero.
std::string utf16be(const std::string& ascii, bool mark) {
  std::string s = mark ? std::string("\xFE\xFF", 2) : std::string();
  for (char c : ascii) s += '\0', s += c;
  return s;
}
// Four bytes per character: '<' becomes 00 00 00 3C in big-endian order and 3C 00 00 00 in
// little-endian order.
std::string ucs4(const std::string& ascii, bool bigEndian, bool mark) {
  std::string s;
  // The explicit length 4 is needed because the marks contain zero bytes. Built from the bare
  // literal, the big-endian mark would be an empty string.
  if (mark) s = bigEndian ? std::string("\0\0\xFE\xFF", 4) : std::string("\xFF\xFE\0\0", 4);
  for (char c : ascii) s += bigEndian ? std::string("\0\0\0", 3) + c : c + std::string("\0\0\0", 3);
  return s;
}

struct FormCase {
  const char* what;
  std::string input;
  bool declarationOptional;
  // Uses the numbers that xmlEncodingByName returns, for example 2 for windows-1250, 6 for UTF-8
  // and 7 for UTF-16.
  int defaultEncoding;
  int result;
  const char* tree;
};

// Must be defined before the table below: objects at namespace scope in one source file are
// initialized in order, and the table's rows read this string while they are built.
const std::string decl = "<?xml version='1.0'?><a>x</a>";

// Worked rows: E0 80 BC would decode to 3C, a less-than sign, but as an overlong form it has to
// give three U+FFFD and leave b/> as text. ED 9F BF is U+D7FF, the last character before the
// surrogates, and must survive, while ED A0 80 must not. Some literals are split in two because a
// hex escape swallows every hex digit after it: "\xBCb" would be read as a single escape.
const FormCase forms[] = {
    {"UTF-16 LE with mark", utf16le(decl, true), false, 0, 0, "?xml\"version='1.0'\" a{\"x\"}"},
    {"UTF-16 BE with mark", utf16be(decl, true), false, 0, 0, "?xml\"version='1.0'\" a{\"x\"}"},
    {"UTF-16 LE guessed", utf16le(decl, false), false, 0, 0, "?xml\"version='1.0'\" a{\"x\"}"},
    {"UTF-16 BE guessed", utf16be(decl, false), false, 0, 0, "?xml\"version='1.0'\" a{\"x\"}"},
    {"UCS-4 BE with mark", ucs4(decl, true, true), false, 0, 0, "?xml\"version='1.0'\" a{\"x\"}"},
    {"UCS-4 LE guessed", ucs4(decl, false, false), false, 0, 0, "?xml\"version='1.0'\" a{\"x\"}"},
    {"UCS-4 odd order 2143", std::string("\0\0\xFF\xFE", 4) + "<a/>", true, 0, 201, ""},
    {"UCS-4 odd order 3412", std::string("\xFE\xFF\0\0", 4) + "<a/>", true, 0, 201, ""},
    {"UTF-16 not guessed when the declaration is optional", utf16le("<a/>", false), true, 0, 304, ""},
    {"UTF-16 by default when not guessed", utf16le("<a>x</a>", false), true, 7, 0, "a{\"x\"}"},
    {"a mark wins over the UTF-16 default", "\xEF\xBB\xBF<a>x</a>", true, 7, 0, "a{\"x\"}"},
    {"UTF-8 default wins over a UTF-16 mark", utf16le("<a/>", true), true, 6, 304, ""},
    {"first bytes of no known form", "<a/>", false, 0, 201, ""},
    {"8-bit declared windows-1250", "<?xml version='1.0' encoding='windows-1250'?><a>\xC8\x8A</a>", false, 0, 0,
     "?xml\"version='1.0' encoding='windows-1250'\" a{\"\xC4\x8C\xC5\xA0\"}"},
    {"8-bit declared ISO-8859-2", "<?xml encoding=\"latin2\"?><a>\xA9\xE8</a>", false, 0, 0,
     "?xml\"encoding=\"latin2\"\" a{\"\xC5\xA0\xC4\x8D\"}"},
    {"8-bit declared windows-1252", "<?xml encoding='Windows-1252'?><a>\x80\xE9</a>", false, 0, 0,
     "?xml\"encoding='Windows-1252'\" a{\"\xE2\x82\xAC\xC3\xA9\"}"},
    {"names are compared exactly", "<?xml encoding='WINDOWS-1250'?><a>\xC3\xA9</a>", false, 0, 0,
     "?xml\"encoding='WINDOWS-1250'\" a{\"\xC3\xA9\"}"},
    {"default encoding 6 ignores the declared code page", "<?xml encoding='windows-1250'?><a>\xC3\xA9</a>", false, 6,
     0, "?xml\"encoding='windows-1250'\" a{\"\xC3\xA9\"}"},
    {"default code page for an undeclared 8-bit input", "<a>\xC8</a>", true, 2, 0, "a{\"\xC4\x8C\"}"},
    // UTF-8: four-byte sequences give "_"; each maximal ill-formed part gives U+FFFD and never
    // takes the byte after it; a sequence cut off by the end ends the input.
    {"four-byte sequence", "<a>\xF0\x9F\x98\x80.</a>", true, 6, 0, "a{\"_.\"}"},
    {"stray continuation byte", "<a>\x80.</a>", true, 6, 0, "a{\"\xEF\xBF\xBD.\"}"},
    {"lead byte without its continuation", "<a>\xC3\x29</a>", true, 6, 0, "a{\"\xEF\xBF\xBD)\"}"},
    {"overlong slash", "<a>\xC0\xAF</a>", true, 6, 0, "a{\"\xEF\xBF\xBD\xEF\xBF\xBD\"}"},
    {"overlong less-than cannot open a tag", "<a>\xE0\x80\xBC" "b/></a>", true, 6, 0,
     "a{\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "b/>\"}"},
    {"overlong four-byte form", "<a>\xF0\x8F\xBF\xBF</a>", true, 6, 0,
     "a{\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"}"},
    {"encoded surrogate", "<a>\xED\xA0\x80</a>", true, 6, 0, "a{\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"}"},
    {"above U+10FFFF", "<a>\xF4\x90\x80\x80</a>", true, 6, 0,
     "a{\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"}"},
    {"two-byte and three-byte characters", "<a>\xC3\xA9\xE2\x82\xAC\xED\x9F\xBF</a>", true, 6, 0,
     "a{\"\xC3\xA9\xE2\x82\xAC\xED\x9F\xBF\"}"},
    {"UCS-4 surrogate values are no characters",
     ucs4("<a>", true, true) + std::string("\0\0\xD8\x3D\0\0\xDE\x00", 8) + ucs4("</a>", true, false), true, 0, 0,
     "a{\"\xEF\xBF\xBD\xEF\xBF\xBD\"}"},
    {"third byte that does not continue", "<a>\xE2\x82(</a>", true, 6, 0, "a{\"\xEF\xBF\xBD(\"}"},
    {"sequence cut off by the end", "<a>x</a>\xE2\x82", true, 6, 0, "a{\"x\"}"},
    {"sequence cut off inside an element", "<a>x\xE2\x82", true, 6, 301, ""},
};

TEST(XmlInputForms, EachFormReadsOrFails) {
  for (const FormCase& c : forms) {
    // Fresh options for each row, so no setting carries over from the row before.
    XmlParseOptions o;
    o.declarationOptional = c.declarationOptional;
    o.defaultEncoding = c.defaultEncoding;
    o.skipDeclarationChecks = true;
    std::string tree;
    EXPECT_EQ(c.result, parseOutline(c.input, o, &tree)) << c.what;
    EXPECT_EQ(c.tree, tree) << c.what;
  }
}

// A line count for diagnostics: LF, CR and CR LF each end one line, in every input form.
TEST(XmlInputForms, PositionOfAFailure) {
  struct Case {
    const char* what;
    std::string text;
    unsigned line, column;
  } cases[] = {
      {"CR LF", "<a>\r\n<b>\r\n</c>", 3, 4},
      {"LF", "<a>\n<b>\n\n</c>", 4, 4},
      {"CR", "<a>\r<b>\r</c>", 3, 4},
      {"LF CR is two", "<a>\n\r<b></c>", 3, 7},
      {"LF first", "\n<a></c>", 2, 7},
      {"UTF-16 CR LF", utf16le("<a>\r\n<b>\r\n</c>", true), 3, 4},
  };
  for (const Case& c : cases) {
    // The parser is driven directly because the position is read from it after the failure, and
    // parseOutline destroys its parser before it returns.
    XmlParser* parser = nullptr;
    createXmlParser(&parser);
    CDOMDocument* document = nullptr;
    XmlParseOptions o;
    o.declarationOptional = true;
    // The first letter of the label selects the encoding, so a new row whose label begins with U
    // is read as UTF-16.
    o.defaultEncoding = c.what[0] == 'U' ? 7 : 6;
    EXPECT_EQ(301, parseXml(parser, nullptr, reinterpret_cast<const unsigned char*>(c.text.data()), c.text.size(), o,
                            &document)) << c.what;
    unsigned line = 0, column = 0;
    // Has to come before destroyXmlParser, since the position is kept in the parser.
    xmlParserPosition(parser, &line, &column);
    EXPECT_EQ(c.line, line) << c.what;
    EXPECT_EQ(c.column, column) << c.what;  // "</c>"
    destroyXmlParser(parser);
  }
}

TEST(XmlEncodingNames, EveryListedNameAndNoOther) {
  // The lookup is case-sensitive over a fixed list: "UTF-8" and "utf-8" give 6 but "Utf-8" gives
  // 0, and "latin1" gives 4 but "LATIN1" gives 0.
  struct {
    const char* name;
    int id;
  } names[] = {{"windows-1250", 2}, {"Windows-1250", 2}, {"windows-1252", 3}, {"Windows-1252", 3},
               {"ISO-8859-1", 4},   {"ISO_8859-1:1987", 4}, {"iso-ir-100", 4}, {"ISO_8859-1", 4},
               {"iso-8859-1", 4},   {"iso8859-1", 4},      {"latin1", 4},     {"l1", 4},
               {"IBM819", 4},       {"CP819", 4},          {"csISOLatin1", 4}, {"ISO-8859-2", 5},
               {"ISO_8859-2:1987", 5}, {"iso-ir-101", 5},  {"ISO_8859-2", 5}, {"iso-8859-2", 5},
               {"iso8859-2", 5},    {"latin2", 5},         {"l2", 5},         {"csISOLatin2", 5},
               {"UTF-8", 6},        {"utf-8", 6},          {"utf8", 6},       {"UTF8", 6},
               {"UTF-16", 7},       {"utf-16", 7},         {"utf16", 7},      {"UTF16", 7},
               {"Unicode", 7},      {"UNICODE", 7},        {"unicode", 7},    {"Utf-8", 0},
               {"LATIN1", 0},       {"windows-1251", 0},   {"", 0}};
  for (const auto& n : names) EXPECT_EQ(n.id, xmlEncodingByName(xmlText(n.name))) << n.name;
}

// Uses EXPECT because the fatal ASSERT macros work only in functions that return void. After a
// failure the caller still gets whatever was written to out.
std::string convert(const XmlString& text, int encoding, char replacement) {
  std::string out;
  EXPECT_EQ(0, xmlToEightBit(text, encoding, replacement, &out));
  return out;
}

TEST(XmlToEightBit, CodePagesApproximationsAndReplacement) {
  // A replacement of 0 asks for an approximation, with '?' where there is none; another
  // replacement is put in as it is. For encoding 4, which has no euro sign, U+20AC gives 'E' with
  // 0 and a blank with ' '. A unit that the page does contain ignores the replacement, as U+010C
  // does in encoding 2 with 0xC8.
  struct {
    char16_t unit;
    int encoding;
    char replacement;
    unsigned char expected;
  } cases[] = {
      {u'A', 3, ' ', 'A'},          {0x20AC, 3, 0, 0x80},    {0x20AC, 2, 0, 0x80},   // euro sign
      {0x20AC, 4, 0, 'E'},          {0x20AC, 5, 0, 'E'},     {0x20AC, 4, ' ', ' '},
      {0x010C, 3, ' ', ' '},        {0x010C, 3, 0, 'C'},     {0x010C, 2, ' ', 0xC8},  // C with caron
      {0x010C, 5, ' ', 0xC8},       {0x0161, 4, 0, 's'},     {0x0161, 5, 0, 0xB9},
      {0x0161, 2, 0, 0x9A},         {0x0161, 3, 0, 0x9A},    {0x00E9, 3, 0, 0xE9},
      {0x00E9, 2, 0, 0xE9},         {0x03B1, 3, ' ', ' '},   {0x03B1, 3, 0, '?'},     // Greek alpha
      {0x03B1, 2, 0, '?'},          {0x2122, 3, 0, 0x99},    {0x2122, 4, 0, 'T'},
      {0x2013, 2, 0, 0x96},         {0x2013, 4, 0, '-'},     {0x02C7, 2, 0, 0xA1},
      {0x02C7, 3, 0, '?'},          {0x00E9, 1, 0, 'e'},     {0x0160, 1, 0, 'S'},
      {0x00A9, 1, 0, 'c'},          {0x00B0, 1, 0, '?'},     {0x0080, 3, 0, '?'},
  };
  for (const auto& c : cases) {
    std::string out = convert(XmlString(1, c.unit), c.encoding, c.replacement);
    // Guards the access to out[0] below.
    ASSERT_EQ(1u, out.size());
    // Without the cast, a byte such as 0xC8 could be a negative char and would not equal the
    // expected 200.
    EXPECT_EQ(c.expected, static_cast<unsigned char>(out[0]))
        << std::hex << "U+" << unsigned(c.unit) << " to " << c.encoding << " replacement " << int(c.replacement);
  }
}

// Every byte of an 8-bit code page reads in and converts back to itself.
TEST(XmlToEightBit, CodePagesRoundTrip) {
  // Encodings 2 to 5 are the four 8-bit pages of the name table.
  for (int encoding = 2; encoding <= 5; ++encoding) {
    const char16_t* upper = xmlUpperHalf(encoding);
    ASSERT_NE(nullptr, upper);
    for (int b = 0xA0; b < 0x100; ++b) {
      // The table starts at byte 0x80, so byte 0xA0 is entry 32. A unit that could not be
      // converted back would come out as the blank 0x20, which differs from each byte tested here.
      std::string out = convert(XmlString(1, upper[b - 0x80]), encoding, ' ');
      EXPECT_EQ(b, static_cast<unsigned char>(out[0])) << "encoding " << encoding << " byte " << b;
    }
  }
}

TEST(XmlToEightBit, LengthEndsAtTheFirstZero) {
  // The zero unit sits in the middle, so the c behind it must not appear in the output.
  XmlString text = {u'a', 0x010D, u'b', 0, u'c'};
  EXPECT_EQ(std::string("a\xE8" "b"), convert(text, 2, ' '));
  EXPECT_EQ("", convert(XmlString(), 3, ' '));
  std::string out;
  // UTF-8 (6) and the unknown encoding (0) are no 8-bit targets and are refused with 100.
  EXPECT_EQ(100, xmlToEightBit(text, 6, ' ', &out));
  EXPECT_EQ(100, xmlToEightBit(text, 0, ' ', &out));
}

}  // namespace
