// Hostile documents end in a result code within the parser's bounds: deep nesting, node and
// attribute floods, parameter-entity expansion, and general entities that could expand.
// Inputs the fuzzers found are replayed at the end.
#include <gtest/gtest.h>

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

// Fuzzer findings: each input with the result it must give.
TEST(XmlHostile, FuzzerFindingsReplay) {
  struct {
    const char* what;
    std::string input;
    int result;
  } findings[] = {
      {"lone lead byte at the end", "\xF0", 0},
      {"lone < at the end", "<", 304},
  };
  for (const auto& f : findings) {
    std::string tree;
    EXPECT_EQ(f.result, parseOutline(f.input, xmpOptions(), &tree)) << f.what;
  }
}

}  // namespace
