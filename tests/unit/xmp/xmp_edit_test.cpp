// The XMP packet edited as text: GPS properties of the EXIF schema removed in both forms and under
// any prefix, nothing taken from text content or other schemas, the padding keeping the length.
#include <gtest/gtest.h>

#include "xmp/xmp_edit.h"

namespace {

// The rdf prefix is bound here, so each test body only has to declare the prefix of the schema it
// exercises.
const std::string Head = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
                         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>";
// The padding is 42 characters: a newline, 40 blanks and a newline.
const std::string Tail = "</rdf:RDF></x:xmpmeta>\n" + std::string(40, ' ') + "\n<?xpacket end='w'?>";

std::string packet(const std::string& body) { return Head + body + Tail; }
// The packet without its padding, for comparing what the edit left.
std::string unpadded(std::string p) {
  // The search runs from the back, then walks over blanks and newlines, so only the run directly
  // before the closing instruction is cut and whitespace inside the body survives.
  const size_t end = p.rfind("<?xpacket end");
  size_t start = end;
  while (start > 0 && (p[start - 1] == ' ' || p[start - 1] == '\n')) --start;
  return p.erase(start, end - start);
}

TEST(XmpEdit, RemovesGpsPropertiesInEveryForm) {
  // The whitespace before a removed attribute or element goes with it, and a removed structure
  // takes its nested properties along, as GPSDestLatitude goes with GPSDestination.
  struct Case {
    const char* name;
    // Both are bodies without Head and Tail; an empty after means the packet must stay as it was
    // and the call must return false.
    std::string before, after;
  } cases[] = {
      {"attributes", "<rdf:Description xmlns:exif='http://ns.adobe.com/exif/1.0/' exif:GPSLatitude='46,3N'\n"
                     "  exif:ExifVersion='0221' exif:GPSLongitude=\"14,5E\"/>",
       "<rdf:Description xmlns:exif='http://ns.adobe.com/exif/1.0/'\n  exif:ExifVersion='0221'/>"},
      {"elements, another prefix",
       "<rdf:Description xmlns:e='http://ns.adobe.com/exif/1.0/'>\n <e:GPSAltitude>295/1</e:GPSAltitude>\n"
       " <e:GPSDestination><rdf:Description><e:GPSDestLatitude>1</e:GPSDestLatitude></rdf:Description>"
       "</e:GPSDestination>\n <e:GPSVersionID/>\n <e:PixelXDimension>9</e:PixelXDimension>\n</rdf:Description>",
       "<rdf:Description xmlns:e='http://ns.adobe.com/exif/1.0/'>\n <e:PixelXDimension>9</e:PixelXDimension>\n"
       "</rdf:Description>"},
      {"text and other schemas stay",
       "<rdf:Description xmlns:exif='http://ns.adobe.com/exif/1.0/' xmlns:o='urn:other' o:GPSLatitude='1'>"
       "<o:Note>exif:GPSLatitude='2' &lt;exif:GPSAltitude/&gt;</o:Note><!-- <exif:GPSLatitude/> -->"
       "<![CDATA[<exif:GPSLatitude>3</exif:GPSLatitude>]]></rdf:Description>",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = packet(c.before);
    // Taken before the call because the edit works in place.
    const size_t length = p.size();
    const bool changed = removeXmpGps(&p);
    EXPECT_EQ(!c.after.empty(), changed);
    // Padding is stripped from both sides, since the edited packet holds more of it than a freshly
    // built one.
    EXPECT_EQ(unpadded(packet(c.after.empty() ? c.before : c.after)), unpadded(p));
    EXPECT_EQ(length, p.size());
  }
}

TEST(XmpEdit, SetsASimpleValueInEitherForm) {
  std::string attribute = packet("<rdf:Description xmlns:tiff='http://ns.adobe.com/tiff/1.0/' tiff:Orientation='6'/>");
  EXPECT_TRUE(setXmpProperty(&attribute, XmpTiffNamespace, "Orientation", "1"));
  EXPECT_NE(std::string::npos, attribute.find("tiff:Orientation='1'"));
  std::string element = packet("<rdf:Description xmlns:t='http://ns.adobe.com/tiff/1.0/'>"
                               "<t:Orientation>8</t:Orientation><t:ImageWidth>8</t:ImageWidth></rdf:Description>");
  const size_t length = element.size();
  EXPECT_TRUE(setXmpProperty(&element, XmpTiffNamespace, "Orientation", "1"));
  // ImageWidth also holds 8, so this shows that only the named element is rewritten.
  EXPECT_NE(std::string::npos, element.find("<t:Orientation>1</t:Orientation><t:ImageWidth>8<"));
  EXPECT_EQ(length, element.size());
  // The result reports a change, not whether the property was found.
  EXPECT_FALSE(setXmpProperty(&element, XmpTiffNamespace, "Orientation", "1"));  // already 1
  // The local name matches but its prefix is bound to urn:other, so the namespace decides.
  std::string none = packet("<rdf:Description xmlns:o='urn:other' o:Orientation='6'/>");
  EXPECT_FALSE(setXmpProperty(&none, XmpTiffNamespace, "Orientation", "1"));
}

TEST(XmpEdit, ABrokenPacketIsLeftAsItIs) {
  // The quote opened before 46 is next met inside the closing instruction, at end='w', so the
  // value would swallow the closing tags.
  std::string p = packet("<rdf:Description xmlns:exif='http://ns.adobe.com/exif/1.0/' exif:GPSLatitude='46");
  const std::string before = p;
  EXPECT_FALSE(removeXmpGps(&p));
  // Compared with padding included, so even a shifted blank would fail.
  EXPECT_EQ(before, p);
}

}  // namespace
