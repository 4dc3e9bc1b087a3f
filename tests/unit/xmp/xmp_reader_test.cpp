// XMP rows from small packets: attributes of the first namespace, simple values, structures,
// arrays, and the conversion to the file's code page; and the segment handed over by the reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metadata/load_jpeg_file.h"
#include "xml/dom.h"
#include "xmp/xmp_reader.h"

namespace {

// All XMP rows of a file as "name=value" joined by " | ".
std::string rowsOf(const JpegFile& file) {
  std::string s;
  for (int i = 0; i < file.rowCount[RowListXmp]; ++i) {
    // These rows carry their name as text in name, so the numeric nameId has to stay 0.
    const PropertyRow& r = file.rows[RowListXmp][i];
    EXPECT_EQ(0, r.nameId);
    // A missing name is printed as "(null)", because building a std::string from a null pointer is
    // undefined. The separator goes before every row but the first, so an empty list gives "".
    s += (i ? " | " : "") + std::string(r.name ? r.name : "(null)") + "=" + r.value;
  }
  return s;
}

// Parses a packet straight from memory, with no JPEG around it. Success and error 0 are expected
// for every input, so the malformed and empty packets in the table also prove that bad XMP yields
// no rows without counting as a failure.
std::string rowsOfPacket(const std::string& packet, int codePage = CodePageWestern) {
  JpegFile file;
  initJpegFile(&file);
  file.codePage = codePage;
  EXPECT_TRUE(parseXmpPacket(&file, reinterpret_cast<const unsigned char*>(packet.data()), packet.size()));
  EXPECT_EQ(0, file.error);
  // The rows are read out of the file's own lists, so they are copied into a string before
  // releaseJpegFile.
  std::string rows = rowsOf(file);
  releaseJpegFile(&file);
  return rows;
}

// Opens x:xmpmeta and rdf:RDF, which tail closes again, so a case supplies just the descriptions.
// Both strings must stay defined above the table of cases: packet() reads them while that table is
// initialised, and within one source file such objects are initialised in order of definition.
const std::string head =
    "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n <rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n";
const std::string tail = "\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";

std::string packet(const std::string& descriptions) { return head + descriptions + tail; }

struct Case {
  const char* what;
  std::string packet;
  const char* rows;
};

// Cases that need another root or nesting, or no text at all, give their packet literally instead
// of through packet(). To trace one: in the third entry tiff:Make stands before xmlns:tiff and is
// dropped, while tiff:Model and tiff:Empty follow it and give rows, the latter with an empty
// value. With the 300-character prefix the declaration is passed over and the next one, xmlns:b,
// sets the prefix, hence b:c=3.
const Case cases[] = {
    {"attributes of the namespace", packet("<rdf:Description rdf:about='' xmlns:tiff='http://ns.adobe.com/tiff/1.0/' "
                                           "tiff:Make='Maker' tiff:Model='X'/>"),
     "tiff:Make=Maker | tiff:Model=X"},
    {"only the first namespace declared gives rows",
     packet("<rdf:Description xmlns:tiff='t' xmlns:exif='e' tiff:Make='M' exif:Flash='1' tiff:Model='X'/>"),
     "tiff:Make=M | tiff:Model=X"},
    {"attributes before the first declaration are ignored",
     packet("<rdf:Description tiff:Make='early' xmlns:tiff='t' tiff:Model='X' tiff:Empty=''/>"),
     "tiff:Model=X | tiff:Empty="},
    {"a namespace name of 261 characters or more sets no prefix",
     packet("<rdf:Description xmlns:" + std::string(300, 'n') + "='1' " + std::string(300, 'n') +
            ":a='1' xmlns:b='2' b:c='3'/>"),
     "b:c=3"},
    {"the prefix is compared with its colon",
     packet("<rdf:Description xmlns:tiff='t' tiffany:Name='no' tif:Short='no' tiff='no' tiff:Make='M'/>"),
     "tiff:Make=M"},
    {"a > in a value and in text",
     packet("<rdf:Description xmlns:a='1' a:x='1 > 0'><a:y>b > c</a:y></rdf:Description>"), "a:x=1 > 0 | a:y=b > c"},
    {"simple element value", packet("<rdf:Description xmlns:xmp='x'><xmp:Rating>5</xmp:Rating></rdf:Description>"),
     "xmp:Rating=5"},
    {"array on indented lines",
     packet("<rdf:Description xmlns:dc='d'>\n  <dc:subject>\n   <rdf:Bag>\n    <rdf:li>a</rdf:li>\n"
            "    <rdf:li>b</rdf:li>\n   </rdf:Bag>\n  </dc:subject>\n</rdf:Description>"),
     "dc:subject=a, b"},
    {"alternative with a language",
     packet("<rdf:Description><dc:title><rdf:Alt><rdf:li xml:lang='x-default'>T</rdf:li></rdf:Alt></dc:title>"
            "</rdf:Description>"),
     "dc:title=T"},
    {"sequence", packet("<rdf:Description><dc:creator><rdf:Seq><rdf:li>Ana</rdf:li><rdf:li>Bo</rdf:li>"
                        "</rdf:Seq></dc:creator></rdf:Description>"),
     "dc:creator=Ana, Bo"},
    {"a bag is taken before a sequence",
     packet("<rdf:Description><e><rdf:Seq><rdf:li>s</rdf:li></rdf:Seq><rdf:Bag><rdf:li>b</rdf:li></rdf:Bag></e>"
            "</rdf:Description>"),
     "e=b"},
    {"structure", packet("<rdf:Description><exif:Flash><rdf:Description><exif:Fired>False</exif:Fired>"
                         "<exif:Mode>2</exif:Mode><exif:Empty/></rdf:Description></exif:Flash></rdf:Description>"),
     "exif:Flash=exif:Fired = False, exif:Mode = 2"},
    {"resource items with value and role",
     packet("<rdf:Description><dc:contributor><rdf:Bag><rdf:li><rdf:Description><rdf:value>Joe</rdf:value>"
            "<role>editor</role></rdf:Description></rdf:li><rdf:li>Ann</rdf:li></rdf:Bag></dc:contributor>"
            "</rdf:Description>"),
     "dc:contributor=Joe (editor), Ann"},
    {"text, structure and array of one element give three rows",
     packet("<rdf:Description><e>t<rdf:Description><f>1</f></rdf:Description><rdf:Alt><rdf:li>a</rdf:li>"
            "</rdf:Alt></e></rdf:Description>"),
     "e=t | e=f = 1 | e=a"},
    {"an element with nothing to show gives no row",
     packet("<rdf:Description><e/><f><g/></f><h><rdf:Bag/></h></rdf:Description>"), ""},
    {"CDATA value", packet("<rdf:Description><e><![CDATA[c]]></e></rdf:Description>"), "e=c"},
    {"several descriptions in order, each with its own prefix",
     packet("<rdf:Description xmlns:a='1' a:x='1'/><rdf:Description xmlns:b='2' b:y='2' a:x='no'/>"),
     "a:x=1 | b:y=2"},
    {"descriptions below the top level are not searched",
     "<x:xmpmeta><w><rdf:RDF><rdf:Description xmlns:a='1' a:x='1'/></rdf:RDF></w></x:xmpmeta>", ""},
    {"root element rdf:RDF gives no rows", "<rdf:RDF><rdf:Description xmlns:a='1' a:x='1'/></rdf:RDF>", ""},
    {"malformed packet gives no rows", packet("<rdf:Description xmlns:a='1' a:x='1'>"), ""},
    {"empty packet", "", ""},
};

TEST(XmpRows, PacketsGiveTheirRows) {
  // The expected text is a const char*, but the other side is a std::string, so contents are
  // compared and not pointers.
  for (const Case& c : cases) EXPECT_EQ(c.rows, rowsOfPacket(c.packet)) << c.what;
}

// Characters the code page lacks become blanks; Czech and Slovenian letters stay in 1250.
TEST(XmpRows, ValuesInTheFileCodePage) {
  // C with caron, s with caron, z with caron, e acute, Greek alpha, euro sign
  std::string p = packet("<rdf:Description xmlns:a='1' a:v='\xC4\x8C\xC5\xA1\xC5\xBE\xC3\xA9\xCE\xB1\xE2\x82\xAC'/>");
  // Thirteen UTF-8 bytes become six, one for each character: C8, 9A, 9E, E9, a blank for alpha,
  // and 80 for the euro sign.
  EXPECT_EQ("a:v=\xC8\x9A\x9E\xE9 \x80", rowsOfPacket(p, CodePageCentralEurope));
  // Only the first letter differs from the line above: the Western page has no C with caron, while
  // the other letters and the euro sign have the same byte in both pages.
  EXPECT_EQ("a:v= \x9A\x9E\xE9 \x80", rowsOfPacket(p, CodePageWestern));
  // Names are converted too.
  EXPECT_EQ("a:\xE8=1", rowsOfPacket(packet("<rdf:Description xmlns:a='1' a:\xC4\x8D='1'/>"), CodePageCentralEurope));
}

// The segment as the reader hands it over: signature's zero byte, then the packet.
std::string jpegWithApp1(const std::string& payload) {
  std::string s = "\xFF\xD8";
  // The length field counts its own two bytes but not the marker, and is stored high byte first. A
  // payload of 28 bytes gives 30, written as 00 1E. Two bytes hold at most 65535, so the payload
  // may not exceed 65533 bytes.
  size_t length = payload.size() + 2;
  s += "\xFF\xE1";
  s += static_cast<char>(length >> 8);
  s += static_cast<char>(length & 0xFF);
  s += payload;
  s += "\xFF\xD9";
  return s;
}

// Takes the long way round through a real file, so that the marker walk of loadJpegFile is tested
// along with the packet parser. Callers pass different names, which keeps their temporary files
// apart.
std::string loadRows(const std::string& bytes, const char* name) {
  std::string path = ::testing::TempDir() + name;
  // Binary mode matters: in text mode Windows would write each line feed of the packet as two
  // bytes, and the segment length would no longer fit.
  FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(nullptr, f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  JpegFile file;
  initJpegFile(&file);
  file.codePage = CodePageWestern;
  // The load must succeed without an error for the cut and bare segments too; what such a segment
  // loses is its rows, not the file.
  EXPECT_TRUE(loadJpegFile(&file, path.c_str(), false, true));
  EXPECT_EQ(0, file.error);
  std::string rows = rowsOf(file);
  releaseJpegFile(&file);
  std::remove(path.c_str());
  return rows;
}

TEST(XmpSegment, ReaderHandsOverTheSegment) {
  // The signature is taken by count and its zero byte added by hand, which lets the bare case
  // below drop that byte again with substr(0, 28).
  std::string signature(XmpSignature, 28);
  signature += '\0';
  std::string body = packet("<rdf:Description xmlns:tiff='t' tiff:Make='Maker'/>");
  EXPECT_EQ("tiff:Make=Maker", loadRows(jpegWithApp1(signature + body), "xmp_segment.jpg"));
  // The packet ends at the segment's end even where the next bytes could continue it.
  std::string cut = jpegWithApp1(signature + body.substr(0, body.size() / 2)) + body;
  // Half a packet leaves its elements unclosed and so gives no rows. The whole body placed after
  // the end marker would show up here if the parser read beyond the segment length.
  EXPECT_EQ("", loadRows(cut, "xmp_cut.jpg"));
  // A signature with nothing after it, or only its zero byte.
  EXPECT_EQ("", loadRows(jpegWithApp1(signature.substr(0, 28)), "xmp_bare.jpg"));
  // The payload is 29 bytes here, which leaves a packet of length zero.
  EXPECT_EQ("", loadRows(jpegWithApp1(signature), "xmp_zero.jpg"));
}

// Helpers used by the row builder.
TEST(XmpHelpers, ElementTextAndFirstChildElement) {
  // Two children share the name rdf:Bag with a text node between them, so the checks can tell the
  // first match from a later one and a text child from an element.
  CDOMElement e(xmlText("e"));
  CDOMElement* a = new CDOMElement(xmlText("rdf:Bag"));
  CDOMElement* b = new CDOMElement(xmlText("rdf:Bag"));
  appendChild(&e, a);
  appendChild(&e, new CDOMText(xmlText("t")));
  appendChild(&e, b);
  JpegFile file;
  initJpegFile(&file);
  file.codePage = CodePageWestern;
  EXPECT_EQ(a, firstChildElement(&file, &e, "rdf:Bag"));
  // Element names are compared with case, as XML requires.
  EXPECT_EQ(nullptr, firstChildElement(&file, &e, "rdf:bag"));
  char* t = elementText(&file, &e);  // the first text child, past the element before it
  ASSERT_NE(nullptr, t);
  EXPECT_STREQ("t", t);
  // The caller owns the returned string and releases it with free, not delete.
  std::free(t);
  // An element without a text child gives null, not an empty string.
  EXPECT_EQ(nullptr, elementText(&file, a));
  releaseJpegFile(&file);
}

}  // namespace
