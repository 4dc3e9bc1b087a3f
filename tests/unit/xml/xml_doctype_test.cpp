// Document types: the DOCTYPE head, the internal subset's declarations and where they may
// stand, parameter entities, conditional sections, and the checks against the declarations.
#include <gtest/gtest.h>

#include "xml_outline.h"

namespace {

// Runs small documents through the parser and compares result code and tree outline with a table,
// then inspects the document type node for details the outline leaves out. loose() builds the
// options that the table test and the two later tests share: no XML declaration needed, blank text
// dropped, and the content checks switched by its argument, which is stored inverted in
// skipDeclarationChecks. The table test goes through parseOutline, which frees the document
// itself. The other tests call parseDocument to keep a live document, so they must destroy it.
XmlParseOptions loose(bool checks) {
  XmlParseOptions o;
  o.declarationOptional = o.dropWhitespaceText = true;
  o.skipDeclarationChecks = !checks;
  return o;
}

// The parser tests define a Case with other fields. The unnamed namespace keeps the two types
// apart when both files are linked into one program, so it must stay around them.
struct Case {
  const char* what;
  // True runs the checks against the declarations. The code 105 appears only in rows that set it.
  bool checks;
  std::string input;
  int result;
  // Stays "" in rows with a nonzero result, because parseOutline clears its string and fills it
  // only when a document comes back.
  const char* tree;
};

// Several rows gain their meaning from a neighbour. EMPTY with content gives 105 with the checks
// on and 0 with them off, for the same input. In the nested parameter entity row, p is 'pp' and q
// is '%p;-%p;', so v='%q;' must read pp-pp. In "only the first counts" the second DOCTYPE declares
// p, yet %p; stays in the text as written, which shows that its subset was not taken over.
const Case cases[] = {
    {"name only", false, "<!DOCTYPE a><a/>", 0, "DOCTYPE:a a"},
    {"SYSTEM identifier", false, "<!DOCTYPE a SYSTEM 'a.dtd'><a/>", 0, "DOCTYPE:a a"},
    {"PUBLIC identifiers", false, "<!DOCTYPE a PUBLIC '-//X//EN' \"a.dtd\"><a/>", 0, "DOCTYPE:a a"},
    {"PUBLIC without the system identifier", false, "<!DOCTYPE a PUBLIC '-//X//EN'><a/>", 300, ""},
    {"SYSTEM without identifier", false, "<!DOCTYPE a SYSTEM><a/>", 300, ""},
    {"another keyword", false, "<!DOCTYPE a LOCAL 'x'><a/>", 300, ""},
    {"no name", false, "<!DOCTYPE ><a/>", 300, ""},
    {"only the first counts", false, "<!DOCTYPE a><!DOCTYPE b [<!ENTITY % p 'x'>]><a>%p;</a>", 0,
     "DOCTYPE:a a{\"%p;\"}"},
    {"inside an element", false, "<a><!DOCTYPE a></a>", 300, ""},
    {"internal subset", false,
     "<!DOCTYPE a [\n <!ELEMENT a (#PCDATA|b)*>\n <!ATTLIST a x CDATA #IMPLIED y (1|2) '1'>\n"
     " <!ENTITY e 'v'>\n <!NOTATION n SYSTEM 'n'>\n <!-- note -->\n stray text\n]>\n<a/>",
     0, "DOCTYPE:a a"},
    {"white space after the subset", false, "<!DOCTYPE a [ ]  \n><a/>", 0, "DOCTYPE:a a"},
    {"other text after the subset", false, "<!DOCTYPE a [ ] x><a/>", 300, ""},
    {"subset left open", false, "<!DOCTYPE a [ <!ENTITY e 'v'>", 304, ""},
    {"element tag inside the subset", false, "<!DOCTYPE a [ <a> ]><a/>", 307, ""},
    {"processing instruction inside the subset", false, "<!DOCTYPE a [ <?pi x?> ]><a/>", 307, ""},
    {"CDATA inside the subset", false, "<!DOCTYPE a [ <![CDATA[x]]> ]><a/>", 307, ""},
    {"DOCTYPE inside the subset", false, "<!DOCTYPE a [ <!DOCTYPE b> ]><a/>", 307, ""},
    {"entity outside the subset", false, "<!ENTITY e 'v'><a/>", 307, ""},
    {"notation outside the subset", false, "<a><!NOTATION n SYSTEM 'n'></a>", 307, ""},
    {"external entity", false, "<!DOCTYPE a [ <!ENTITY e SYSTEM 'e.xml'> ]><a/>", 300, ""},
    {"entity without a literal", false, "<!DOCTYPE a [ <!ENTITY e> ]><a/>", 300, ""},
    {"element declaration with an unknown spec", false, "<!DOCTYPE a [ <!ELEMENT a SOME> ]><a/>", 300, ""},
    {"attribute list with an unknown type", false, "<!DOCTYPE a [ <!ATTLIST a x STRING #IMPLIED> ]><a/>", 300, ""},
    {"attribute list with an unknown default", false, "<!DOCTYPE a [ <!ATTLIST a x CDATA #OPTIONAL> ]><a/>", 300,
     ""},
    {"unbalanced content model", false, "<!DOCTYPE a [ <!ELEMENT a (b|c))> ]><a/>", 303, ""},
    // Parameter entities replace their references; an undeclared one stays as written.
    {"parameter entity in text", false, "<!DOCTYPE a [ <!ENTITY % p 'x'> ]><a>[%p;|%q;]</a>", 0,
     "DOCTYPE:a a{\"[x|%q;]\"}"},
    {"parameter entity inside a declaration", false,
     "<!DOCTYPE a [ <!ENTITY % p 'pp'> <!ENTITY % q '%p;-%p;'> ]><a v='%q;'/>", 0, "DOCTYPE:a a[v=pp-pp]"},
    {"self reference stays as written", false, "<!DOCTYPE a [ <!ENTITY % p '%p;!'> ]><a>%p;</a>", 0,
     "DOCTYPE:a a{\"%p;!\"}"},
    {"conditional sections", false,
     "<!DOCTYPE a [ <![INCLUDE[ <!ENTITY % i 'in'> ]]> <![IGNORE[ <!ENTITY % o 'out'> ]]> ]><a>%i;%o;</a>", 0,
     "DOCTYPE:a a{\"in%o;\"}"},
    {"conditional section outside the subset", false, "<a><![INCLUDE[ ]]></a>", 307, ""},
    {"conditional section left open at the end of the subset", false, "<!DOCTYPE a [ <![INCLUDE[ ]><a/>", 300, ""},

    // Checks against the declarations (when they are on).
    {"EMPTY with content", true, "<!DOCTYPE a [ <!ELEMENT a EMPTY> ]><a>x</a>", 105, ""},
    {"EMPTY with content, checks off", false, "<!DOCTYPE a [ <!ELEMENT a EMPTY> ]><a>x</a>", 0, "DOCTYPE:a a{\"x\"}"},
    {"EMPTY kept", true, "<!DOCTYPE a [ <!ELEMENT a EMPTY> ]><a/>", 0, "DOCTYPE:a a"},
    {"mixed content with an allowed element", true, "<!DOCTYPE a [ <!ELEMENT a (#PCDATA|b)*> ]><a>x<b/>y</a>", 0,
     "DOCTYPE:a a{\"x\" b \"y\"}"},
    {"mixed content with another element", true, "<!DOCTYPE a [ <!ELEMENT a (#PCDATA|b)*> ]><a><c/></a>", 105, ""},
    {"element content with text", true, "<!DOCTYPE a [ <!ELEMENT a (b,c?)> ]><a><b/>x</a>", 105, ""},
    {"element content", true, "<!DOCTYPE a [ <!ELEMENT a (b,c?)> ]><a><b/><c/></a>", 0, "DOCTYPE:a a{b c}"},
    {"required attribute missing", true, "<!DOCTYPE a [ <!ATTLIST a x CDATA #REQUIRED> ]><a/>", 105, ""},
    {"required attribute present", true, "<!DOCTYPE a [ <!ATTLIST a x CDATA #REQUIRED> ]><a x=''/>", 0,
     "DOCTYPE:a a[x=]"},
    {"fixed attribute with another value", true, "<!DOCTYPE a [ <!ATTLIST a x CDATA #FIXED 'f'> ]><a x='g'/>", 105,
     ""},
    {"enumerated attribute outside its values", true, "<!DOCTYPE a [ <!ATTLIST a x (p|q) 'p'> ]><a x='r'/>", 105,
     ""},
    {"document element of another name", true, "<!DOCTYPE b><a/>", 105, ""},
    {"undeclared elements are not checked", true, "<!DOCTYPE a [ <!ELEMENT b EMPTY> ]><a><c>x</c></a>", 0,
     "DOCTYPE:a a{c{\"x\"}}"},
};

TEST(XmlDocumentType, DeclarationsAndChecks) {
  // EXPECT instead of ASSERT lets the loop run on after a failing row, and the label names that
  // row in the message.
  for (const Case& c : cases) {
    std::string tree;
    EXPECT_EQ(c.result, parseOutline(c.input, loose(c.checks), &tree)) << c.what;
    // The left side is a char pointer and the right side a std::string, so the contents are
    // compared and not the addresses.
    EXPECT_EQ(c.tree, tree) << c.what;
  }
}

TEST(XmlDocumentType, DeclarationsAreRecorded) {
  // The checks are on, so the document has to obey its own declarations: x is required and must be
  // u or v, and the root carries x='u'.
  CDOMDocument* document = parseDocument(
      "<!DOCTYPE a PUBLIC 'p' 's' [ <!ENTITY e 'one'> <!ENTITY e 'two'> <!ENTITY % p 'pe'>"
      " <!NOTATION n PUBLIC 'np'> <!ELEMENT a (#PCDATA)> <!ATTLIST a x (u|v) #REQUIRED> ]><a x='u'/>",
      loose(true));
  // A null document has to stop the test here, since the following lines dereference it.
  ASSERT_NE(nullptr, document);
  const CDOMDocumentType* d = document->doctype;
  ASSERT_NE(nullptr, d);
  // The doctype pointer and the first child are one node, not two copies. It goes away with the
  // document and must not be freed on its own.
  EXPECT_EQ(document->firstChild, d);
  EXPECT_EQ("p", utf8(d->publicId));
  EXPECT_EQ("s", utf8(d->systemId));
  // Two declarations of e leave one entry. The parameter entity p is not counted here because it
  // has a list of its own. The size is asserted before index 0 is used.
  ASSERT_EQ(1u, d->entities.size());
  EXPECT_EQ("one", utf8(d->entities[0]->nodeValue));  // the first declaration binds
  ASSERT_EQ(1u, d->parameterEntities.size());
  EXPECT_EQ("pe", utf8(d->parameterEntities[0]->nodeValue));
  ASSERT_EQ(1u, d->notations.size());
  // A notation may have a public identifier alone, whereas the table expects 300 for a DOCTYPE
  // with PUBLIC and no system identifier.
  EXPECT_EQ("np", utf8(d->notations[0]->publicId));
  ASSERT_EQ(1u, d->elements.size());
  // (#PCDATA) without further names already counts as mixed content.
  EXPECT_EQ(ElementDeclaration::Mixed, d->elements[0].kind);
  ASSERT_EQ(1u, d->attributeLists.size());
  EXPECT_EQ(AttributeDeclaration::Required, d->attributeLists[0].defaultKind);
  // The enumeration (u|v) must give one entry for each alternative.
  ASSERT_EQ(2u, d->attributeLists[0].values.size());
  destroyDocument(document);
}

// A document type given in the options is copied into the document, supplies its parameter
// entities and declarations, and a DOCTYPE in the input no longer counts.
TEST(XmlDocumentType, GivenDocumentTypeIsCopied) {
  // The source document is parsed with the checks on as well, so its root has to be empty to
  // satisfy its own EMPTY declaration.
  CDOMDocument* source = parseDocument("<!DOCTYPE a [ <!ENTITY % p 'given'> <!ELEMENT a EMPTY> ]><a/>", loose(true));
  ASSERT_NE(nullptr, source);
  XmlParseOptions o = loose(true);
  // The options hold only a pointer into source, so source must stay alive until the last parse
  // that uses o.
  o.documentType = source->doctype;
  std::string tree;
  // This input has no DOCTYPE, so 105 can only come from the EMPTY declaration in the given
  // document type.
  EXPECT_EQ(105, parseOutline("<a>x</a>", o, &tree));
  // The next input has text inside a. With the checks still on, EMPTY would reject it and the
  // entity replacement could not be observed.
  o.skipDeclarationChecks = true;
  // The input names z and sets p to 'file'. The outline must still show the name a and the text
  // given, so neither the name nor the entity of the input gets through.
  EXPECT_EQ(0, parseOutline("<!DOCTYPE z [ <!ENTITY % p 'file'> ]><a>%p;</a>", o, &tree));
  EXPECT_EQ("DOCTYPE:a a{\"given\"}", tree);
  destroyDocument(source);  // the parsed documents had their own copies
}

}  // namespace
