// The parser's markup, text, references and result codes, one table row per document.
#include <gtest/gtest.h>

#include "xml_outline.h"

namespace {

// Checks the parser from outside with a table of documents, each run under one of four named
// option sets, and then the functions that read and destroy a tree. optionsFor turns a set into
// options, and parseOutline returns the code and outline that a row expects. The later tests
// create parsers and documents themselves, and so have to release parsers, documents, attribute
// maps and node lists separately. The last test builds its tree by hand to get past the depth the
// parser accepts.
enum Opts { Xmp, Loose, Strict, LooseKeepSpace };

XmlParseOptions optionsFor(Opts o) {
  XmlParseOptions p;
  switch (o) {
    case Xmp: return xmpOptions();
    case Loose:  // no declaration needed, checks on, white space dropped
      p.declarationOptional = p.dropWhitespaceText = true;
      return p;
    case LooseKeepSpace:
      p.declarationOptional = true;
      return p;
    // Strict leaves the options at their defaults, under which the table expects a document
    // without an XML declaration to fail.
    case Strict:
      return p;
  }
  // Each enumerator returns inside the switch, so this line serves only a value outside the
  // enumeration.
  return p;
}

struct Case {
  const char* what;
  Opts options;
  // A std::string can hold a zero byte, which the last row needs: it passes the length 8 so that
  // the bytes after the zero reach the parser and must be ignored.
  std::string input;
  int result;
  const char* tree;  // outline of the document's children when result is 0
};

// Some rows worth tracing: with x='1' y='2' x='3' the outline is x=3,y=2, so a repeated attribute
// keeps its first place and takes the last value. In the CDATA row three blanks shrink to one, two
// line feeds to one, and &lt; becomes '<'. Input that ends inside a tag or comment gives 304,
// while input that ends between tags with an element still open gives 301. The backslash in
// "<?\?>" keeps the compiler from reading the two question marks and '>' as a trigraph.
const Case cases[] = {
    // An XMP packet: UTF-8 without a mark, beginning with the xpacket instruction.
    {"xmp packet", Xmp,
     "<?xpacket begin='\xEF\xBB\xBF' id='W5M0'?>\n<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n <rdf:RDF>\n  <rdf:Description "
     "tiff:Make='Maker'/>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>",
     0,
     "?xpacket\"begin='\xEF\xBB\xBF' id='W5M0'\" x:xmpmeta[xmlns:x=adobe:ns:meta/]{rdf:RDF{rdf:Description[tiff:Make=Maker]}} "
     "?xpacket\"end='w'\""},
    {"xmp packet must begin with a declaration", Strict, "<?xpacket begin='' id='W5M0'?><x:xmpmeta/>", 201, ""},
    {"declaration present", Strict, "<?xml version='1.0'?><a/>", 0, "?xml\"version='1.0'\" a"},
    {"8-bit start that is not a declaration", Strict, "<?xmz version='1.0'?><a/>", 305, ""},
    {"mark, then no declaration", Strict, "\xEF\xBB\xBF<a/>", 305, ""},
    {"mark, declaration optional", Loose, "\xEF\xBB\xBF<a/>", 0, "a"},

    // References.
    {"predefined and character references", Loose, "<a>&lt;&#65;&#x42;&gt;&amp;&apos;&quot;</a>", 0, "a{\"<AB>&'\"\"}"},
    {"other entity references disappear", Loose, "<a>x&foo;y&nbsp;z</a>", 0, "a{\"xyz\"}"},
    {"declared entity disappears too", Loose, "<!DOCTYPE a [<!ENTITY foo 'bar'>]><a>x&foo;y</a>", 0,
     "DOCTYPE:a a{\"xy\"}"},
    {"character above 0xFFFF becomes _", Loose, "<a>&#x1F600;&#0;&#xZZ;.</a>", 0, "a{\"_.\"}"},
    // A surrogate is no character: each reference to one gives U+FFFD, never half of a pair.
    {"lone surrogate references", Loose, "<a>&#xD83D;&#xDE00;&#55357;</a>", 0,
     "a{\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"}"},
    {"plain & and % stay", Loose, "<a>a & b; 50% ;&;</a>", 0, "a{\"a & b; 50% ;&;\"}"},
    {"reference runs to the end of the text", Loose, "<a>x&lt</a>", 0, "a{\"x<\"}"},
    {"references in attribute values", Loose, "<a v='&quot;1&quot; &amp; &#50;'/>", 0, "a[v=\"1\" & 2]"},

    // White space.
    {"indented, text dropped", Loose, "<a>\n  <b>x</b>\r\n\t<c/>\n</a>", 0, "a{b{\"x\"} c}"},
    {"indented, text kept", LooseKeepSpace, "<a>\n <b/>\n</a>", 0, "a{\"\n \" b \"\n\"}"},
    {"text outside the document element makes no node", LooseKeepSpace, "  x <a/> y ", 0, "a"},
    {"tag white space collapsed, attribute white space kept", Loose, "<a\n  b = ' x  y '\t\tc=\"2\" />", 0,
     "a[b= x  y ,c=2]"},

    // Attributes.
    {"repeated attribute replaces the value", Loose, "<a x='1' y='2' x='3'/>", 0, "a[x=3,y=2]"},
    {"> and quotes inside a quoted value", Loose, "<a x='>\"' y=\"'\"/>", 0, "a[x=>\",y=']"},
    {"attribute without =", Loose, "<a x/>", 300, ""},
    {"attribute without quotes", Loose, "<a x=1/>", 300, ""},
    {"quote left open", Loose, "<a x='1/>", 304, ""},

    // Markup errors.
    {"end tag with other case", Loose, "<a></A>", 301, ""},
    {"end tag of another element", Loose, "<a><b></a></b>", 301, ""},
    {"cut inside a tag", Loose, "<a><b x='1'", 304, ""},
    {"cut between elements", Loose, "<a><b></b>", 301, ""},
    {"cut inside a comment", Loose, "<a><!-- x", 304, ""},
    {"end tag with no open element", Loose, "</a>", 103, ""},
    {"> in text is text", Loose, "<a>1 > 0 ]]</a>", 0, "a{\"1 > 0 ]]\"}"},
    {"> in the internal subset", Loose, "<!DOCTYPE a [ > ]><a/>", 300, ""},
    {"< inside a tag", Loose, "<a <b>", 300, ""},
    {"tag beginning with white space", Loose, "< a/>", 300, ""},
    {"empty tag", Loose, "<a><></a>", 300, ""},
    {"empty end tag", Loose, "<a></>", 300, ""},
    {"] without [", Loose, "<a ]>", 302, ""},
    {") without (", Loose, "<a )>", 303, ""},
    {"( left open", Loose, "<a (>", 304, ""},
    {"unknown <![ section", Loose, "<a><![FOO[x]]></a>", 300, ""},
    {"empty instruction target", Loose, "<a><?\?></a>", 300, ""},

    // Other nodes.
    {"CDATA: white space collapsed, references expanded", Loose, "<a><![CDATA[x   <y>\n\n&lt;]]]></a>", 0,
     "a{C\"x <y>\n<]\"}"},
    {"comment kept when not blank", Loose, "<!-- top --><a><!-- in  -- side --><!--  --></a>", 0,
     "!\" top \" a{!\" in  -- side \"}"},
    {"instruction: target and data", Loose, "<a><?pi   one   two ?></a>", 0, "a{?pi\"one two \"}"},
    {"empty-element tag with white space", Loose, "<a><b /><c/></a>", 0, "a{b c}"},
    {"second document element", Loose, "<a/><b/>", 300, ""},
    {"second document element after text and a comment", Loose, "<a></a> x <!--c--><b></b>", 300, ""},
    {"one document element among comments and instructions", Loose, "<!--c--><a><b/></a><?pi x?>", 0,
     "!\"c\" a{b} ?pi\"x\""},
    {"zero byte ends the input", Loose, std::string("<a/>\0<b>", 8), 0, "a"},
};

TEST(XmlParser, DocumentsGiveTheirTreeOrResult) {
  for (const Case& c : cases) {
    std::string tree;
    int result = parseOutline(c.input, optionsFor(c.options), &tree);
    // The code and the tree are checked separately, so a failing row shows both what was returned
    // and what was built.
    EXPECT_EQ(c.result, result) << c.what;
    EXPECT_EQ(c.tree, tree) << c.what;
  }
}

// A failure leaves no document, whatever was built before it.
TEST(XmlParser, FailureLeavesNoDocument) {
  int result = 0;
  // The input ends with a and c still open, after b was already complete, so there is a partial
  // tree to discard.
  CDOMDocument* document = parseDocument("<a><b/><c>", optionsFor(Loose), &result);
  EXPECT_EQ(301, result);
  EXPECT_EQ(nullptr, document);
}

TEST(XmlParser, ArgumentsAndFiles) {
  XmlParser* parser = nullptr;
  ASSERT_EQ(0, createXmlParser(&parser));
  // Starts as a non-null dummy address, so the null found after the refused call proves that
  // parseXml resets its output. The address must never be dereferenced.
  CDOMDocument* document = reinterpret_cast<CDOMDocument*>(1);
  XmlParseOptions options = optionsFor(Loose);
  // Neither a path nor bytes are given, which is refused with 100, as is the missing parser below.
  EXPECT_EQ(100, parseXml(parser, nullptr, nullptr, 0, options, &document));
  EXPECT_EQ(nullptr, document);
  EXPECT_EQ(100, parseXml(nullptr, nullptr, reinterpret_cast<const unsigned char*>("<a/>"), 4, options, &document));
  // With a path and no bytes the input comes from the file, and a file that cannot be opened gives
  // 308.
  EXPECT_EQ(308, parseXml(parser, "/nonexistent/folder/file.xml", nullptr, 0, options, &document));
  // The parser serves again after a failure.
  EXPECT_EQ(0, parseXml(parser, nullptr, reinterpret_cast<const unsigned char*>("<a/>"), 4, options, &document));
  ASSERT_NE(nullptr, document);
  destroyDocument(document);
  destroyXmlParser(parser);
}

// Node fields and links of a parsed tree, and the read operations over them.
TEST(XmlDom, ReadOperations) {
  // The root has three element children in the order x, y, x, and y holds a further x. The counts
  // and links below depend on this shape.
  CDOMDocument* document = parseDocument("<r a='1' b='2'><x>t</x><y><x/></y><x/></r>", optionsFor(Loose));
  ASSERT_NE(nullptr, document);
  CDOMElement* root = nullptr;
  ASSERT_EQ(0, getDocumentElement(document, &root));
  int type = 0;
  getNodeType(root, &type);
  EXPECT_EQ(ElementNode, type);
  XmlString name;
  getNodeName(document, &name);
  EXPECT_EQ("#document", utf8(name));

  CDOMNamedNodeMap* map = nullptr;
  ASSERT_EQ(0, getAttributes(root, &map));
  unsigned length = 0;
  attributeMapLength(map, &length);
  EXPECT_EQ(2u, length);
  CDOMNode* attr = nullptr;
  // Indexes start at 0 and follow the order in the source, so 1 is b.
  ASSERT_EQ(0, attributeMapItem(map, 1, &attr));
  getNodeName(attr, &name);
  EXPECT_EQ("b", utf8(name));
  // Two attributes make 2 the first index out of range. attr still points to b at this moment, so
  // the null check that follows shows that a failed call clears it.
  EXPECT_NE(0, attributeMapItem(map, 2, &attr));
  EXPECT_EQ(nullptr, attr);
  // The map is released separately from the document, and so is each node list below.
  destroyAttributeMap(map);

  // Only direct children match: the x inside y is not found.
  CDOMNodeList* list = nullptr;
  ASSERT_EQ(0, getChildElementsByName(root, xmlText("x"), &list));
  nodeListLength(list, &length);
  EXPECT_EQ(2u, length);
  CDOMNode* second = nullptr;
  nodeListItem(list, 1, &second);
  // The second match is the x after y, which is the last child of the root. The same node is
  // returned and not a copy.
  EXPECT_EQ(root->lastChild, second);
  destroyNodeList(list);
  // "*" matches the element children of any name: x, y and x make 3.
  ASSERT_EQ(0, getChildElementsByName(root, xmlText("*"), &list));
  nodeListLength(list, &length);
  EXPECT_EQ(3u, length);
  destroyNodeList(list);

  // Sibling links run both ways; the text child has its value, the element none.
  CDOMNode* x = nullptr;
  CDOMNode* y = nullptr;
  CDOMNode* back = nullptr;
  getFirstChild(root, &x);
  getNextSibling(x, &y);
  getPreviousSibling(y, &back);
  EXPECT_EQ(x, back);
  CDOMNode* parent = nullptr;
  getParentNode(y, &parent);
  EXPECT_EQ(root, parent);
  // Filled beforehand, so the empty result shows that getNodeValue overwrites the string for a
  // node without a value.
  XmlString value = xmlText("stale");
  getNodeValue(x, &value);
  EXPECT_EQ("", utf8(value));
  getNodeValue(x->firstChild, &value);
  EXPECT_EQ("t", utf8(value));

  CDOMNodeList* children = nullptr;
  getChildNodes(x, &children);
  nodeListLength(children, &length);
  EXPECT_EQ(1u, length);
  destroyNodeList(children);
  destroyDocument(document);

  // Lives on the stack, so it is not passed to destroyDocument.
  CDOMDocument empty(nullptr);
  // root still holds the address of an element destroyed with the document above, so the call has
  // to set it to null even though it finds nothing.
  EXPECT_EQ(XmlNotFound, getDocumentElement(&empty, &root));
  EXPECT_EQ(nullptr, root);
}

// Destroying a tree far deeper than the parser allows must not recurse, and must reach every node.
struct CountedText : CDOMText {
  // Static because the count is read after the nodes are gone.
  static int destroyed;
  CountedText() : CDOMText(xmlText("t")) {}
  // Runs when a node is deleted through a base pointer, because override compiles only if the base
  // destructor is virtual.
  ~CountedText() override { ++destroyed; }
};
int CountedText::destroyed = 0;

TEST(XmlDom, DestroyingAVeryDeepTreeReachesEveryNode) {
  CDOMDocument* document = new CDOMDocument(nullptr);
  CDOMNode* node = document;
  // Deep enough that one stack frame or more per level would be likely to exhaust the stack.
  const int depth = 200000;
  for (int i = 0; i < depth; ++i) {
    CDOMElement* e = new CDOMElement(xmlText("e"));
    // Each element receives its two texts first and the next element after them, so the tree
    // continues through the last child and leaves sit beside the path at each level. The first
    // element goes under the document itself.
    appendChild(node, e);
    appendChild(e, new CountedText);
    appendChild(e, new CountedText);
    node = e;
  }
  // Reset here so that the count starts from zero when the test is repeated in the same process.
  CountedText::destroyed = 0;
  destroyDocument(document);
  // Two texts per level make 400000. Elements are not counted, but a skipped level would show
  // through its missing texts.
  EXPECT_EQ(2 * depth, CountedText::destroyed);
}

}  // namespace
