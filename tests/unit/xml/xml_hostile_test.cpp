// Hostile documents end in a result code within the parser's bounds: deep nesting, node and
// attribute floods, parameter-entity expansion, and general entities that could expand.
#include <gtest/gtest.h>

#include <vector>

#include "xml_outline.h"

namespace {

std::string repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  while (n--) out += s;
  return out;
}

TEST(XmlHostile, NestingDepthIsBounded) {
  std::string tree;
  std::string ok = repeat("<a>", XmlMaxDepth) + repeat("</a>", XmlMaxDepth);
  EXPECT_EQ(0, parseOutline(ok, xmpOptions(), &tree));
  std::string deep = repeat("<a>", XmlMaxDepth + 1) + repeat("</a>", XmlMaxDepth + 1);
  EXPECT_EQ(XmlTooDeep, parseOutline(deep, xmpOptions(), &tree));
  EXPECT_EQ(XmlTooDeep, parseOutline(repeat("<a>", 1000000), xmpOptions(), &tree));
}

TEST(XmlHostile, NodeCountIsBounded) {
  std::string tree;
  std::string flood = "<r>" + repeat("<a/>", XmlMaxNodes) + "</r>";
  EXPECT_EQ(XmlTooManyNodes, parseOutline(flood, xmpOptions(), &tree));
}

TEST(XmlHostile, AttributeCountIsBounded) {
  std::string many;
  for (unsigned i = 0; i <= XmlMaxAttributes; ++i) many += " a" + std::to_string(i) + "=''";
  std::string tree;
  EXPECT_EQ(XmlTooManyAttributes, parseOutline("<r" + many + "/>", xmpOptions(), &tree));
  // Repeating one name only replaces its value and counts once.
  EXPECT_EQ(0, parseOutline("<r" + repeat(" a='1'", XmlMaxAttributes + 10) + "/>", xmpOptions(), &tree));
  EXPECT_EQ("r[a=1]", tree);
}

// Each declaration doubles its predecessor ten times over: 10^k characters at level k.
TEST(XmlHostile, ParameterEntityExpansionIsBounded) {
  std::string subset = "<!ENTITY % l0 'xxxxxxxxxx'>";
  for (int k = 1; k <= 9; ++k)
    subset += "<!ENTITY % l" + std::to_string(k) + " '" + repeat("%l" + std::to_string(k - 1) + ";", 10) + "'>";
  std::string tree;
  EXPECT_EQ(XmlExpansionTooLarge, parseOutline("<!DOCTYPE a [" + subset + "]><a>%l9;</a>", xmpOptions(), &tree));
  // Many references to a modest entity are bounded the same way.
  std::string wide = "<!DOCTYPE a [<!ENTITY % w '" + std::string(60000, 'w') + "'>]><a>" + repeat("%w;", 20000) + "</a>";
  EXPECT_EQ(XmlExpansionTooLarge, parseOutline(wide, xmpOptions(), &tree));
}

TEST(XmlHostile, GeneralEntitiesNeverExpand) {
  std::string subset = "<!ENTITY g0 'xxxxxxxxxx'>";
  for (int k = 1; k <= 9; ++k)
    subset += "<!ENTITY g" + std::to_string(k) + " '" + repeat("&g" + std::to_string(k - 1) + ";", 10) + "'>";
  std::string tree;
  EXPECT_EQ(0, parseOutline("<!DOCTYPE a [" + subset + "]><a>[&g9;]</a>", xmpOptions(), &tree));
  EXPECT_EQ("DOCTYPE:a a{\"[]\"}", tree);
}

// Inputs that stop in the middle of something end with a code and never read past the buffer
// (the sanitizer builds check the latter): each is handed over in a buffer of its exact size.
TEST(XmlHostile, InputsCutOffAnywhere) {
  struct {
    const char* what;
    std::string input;
    bool declarationOptional;
    int result;
  } cuts[] = {
      {"lone lead byte", "\xF0", true, 0},
      {"lead byte of three after a tag", "<a/>\xE2", true, 0},
      {"lone <", "<", true, 304},
      {"comment opener", "<a><!--", true, 304},
      {"CDATA opener", "<a><![CDATA[x]", true, 304},
      {"instruction", "<?pi", true, 304},
      {"subset", "<!DOCTYPE a [", true, 304},
      {"after the subset", "<!DOCTYPE a []", true, 304},
      {"character reference", "<a>&#", true, 301},
      {"ampersand", "<a v='&'/>&", true, 0},
      {"odd byte of UTF-16", std::string("\xFF\xFE<\0a\0/\0>\0<", 11), false, 305},
      {"UTF-16 after the declaration", std::string("<\0?\0x\0m\0l\0?\0>\0<", 15), false, 0},
      {"three bytes of UCS-4", std::string("\0\0\0<\0\0\0", 7), false, 305},
      {"declaration cut short", "<?xm", false, 305},
      {"one byte whose form is guessed", "<", false, 201},
      {"UTF-8 mark alone", "\xEF\xBB", false, 201},
  };
  for (const auto& c : cuts) {
    XmlParseOptions o = xmpOptions();
    o.declarationOptional = c.declarationOptional;
    if (!c.declarationOptional) o.defaultEncoding = 0;
    std::vector<unsigned char> exact(c.input.begin(), c.input.end());  // no terminator behind it
    XmlParser* parser = nullptr;
    createXmlParser(&parser);
    CDOMDocument* document = nullptr;
    EXPECT_EQ(c.result, parseXml(parser, nullptr, exact.data(), exact.size(), o, &document)) << c.what;
    destroyDocument(document);
    destroyXmlParser(parser);
  }
}

}  // namespace
