// XMP packets of 4, 16 and 64 KB with thousands of properties: time per kilobyte of parsing and
// converting them into rows, side by side with xmllint (parsing only) and exiftool (extracting
// the XMP tags) on the same packets, measured in this run. Equal times per KB mean linear time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "xmp/xmp_reader.h"

namespace {

typedef std::chrono::steady_clock Clock;

// A packet of about `bytes` bytes: one description with short attribute properties, element
// properties and a bag every so often.
std::string makePacket(size_t bytes, int* properties) {
  std::string p =
      "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n<x:xmpmeta xmlns:x='adobe:ns:meta/'>"
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about='' xmlns:p='http://example.com/p/'";
  const std::string close = "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
  int n = 0;
  size_t attributeBytes = bytes / 3;
  while (p.size() < attributeBytes) p += " p:a" + std::to_string(n) + "='v" + std::to_string(n) + "'", ++n;
  p += ">";
  while (p.size() + close.size() + 80 < bytes) {
    std::string name = "p:e" + std::to_string(n);
    if (n % 16 == 0)
      p += "<" + name + "><rdf:Bag><rdf:li>x</rdf:li><rdf:li>y</rdf:li></rdf:Bag></" + name + ">";
    else
      p += "<" + name + ">t\xC4\x8D</" + name + ">";
    ++n;
  }
  p += close;
  *properties = n;
  return p;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds per parse and conversion of the packet by the reader.
double timeOurs(const std::string& packet, int* rows) {
  int iterations = 0;
  Clock::time_point start = Clock::now();
  do {
    JpegFile file;
    initJpegFile(&file);
    file.codePage = CodePageCentralEurope;
    parseXmpPacket(&file, reinterpret_cast<const unsigned char*>(packet.data()), packet.size());
    *rows = file.rowCount[RowListXmp];
    releaseJpegFile(&file);
    ++iterations;
  } while (secondsSince(start) < 0.5 || iterations < 5);
  return secondsSince(start) / iterations;
}

double timeCommand(const std::string& command) {
  Clock::time_point start = Clock::now();
  if (std::system(command.c_str()) != 0) return -1;
  return secondsSince(start);
}

// xmllint parses the file 100 times with --repeat; the difference to one parse removes the
// start-up of the process.
double timeXmllint(const std::string& path) {
  double once = timeCommand("xmllint --noout '" + path + "' 2>/dev/null");
  double hundred = timeCommand("xmllint --noout --repeat '" + path + "' 2>/dev/null");
  if (once < 0 || hundred < 0) return -1;
  return (hundred - once) / 99;
}

// exiftool's own timing of repeated XMP extraction inside one perl process.
double timeExiftool(const std::string& jpegPath) {
  std::string command =
      "perl -MImage::ExifTool -MTime::HiRes=time -e 'my $et = Image::ExifTool->new; $et->Options(Group0 => \"XMP\");"
      " my $n = 0; my $t = time; do { $et->ExtractInfo($ARGV[0]); $n++ } while (time - $t < 1 || $n < 3);"
      " printf \"%.9f\\n\", (time - $t) / $n' '" + jpegPath + "' 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  double seconds = -1;
  if (std::fscanf(p, "%lf", &seconds) != 1) seconds = -1;
  pclose(p);
  return seconds;
}

bool writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  return std::fclose(f) == 0;
}

std::string jpegAround(const std::string& packet) {
  std::string payload = std::string(XmpSignature, 28) + '\0' + packet;
  size_t length = payload.size() + 2;
  return std::string("\xFF\xD8\xFF\xE1", 4) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) +
         payload + "\xFF\xD9";
}

void printRatio(double theirs, double ours) {
  if (theirs > 0) std::printf(" %9.1f x", theirs / ours);
  else std::printf(" %11s", "n/a");
}

}  // namespace

int main() {
  // The packet files for the reference tools go under the build folder, wherever it is started.
  const std::string folder = QM_BENCH_PHOTOS;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const size_t sizes[] = {4 * 1024, 16 * 1024, 64 * 1024 - 64};  // the last fits one APP1 segment
  std::printf("XMP packet parse and conversion, microseconds per KB (lower is better)\n");
  std::printf("%7s %6s %6s %10s %10s %10s %11s %11s\n", "packet", "props", "rows", "ours", "xmllint", "exiftool",
              "vs xmllint", "vs exiftool");
  for (size_t size : sizes) {
    int properties = 0, rows = 0;
    std::string packet = makePacket(size, &properties);
    const std::string xmlPath = folder + "/bench_xmp_packet.xml", jpegPath = folder + "/bench_xmp_packet.jpg";
    writeFile(xmlPath, packet);
    writeFile(jpegPath, jpegAround(packet));
    double kb = packet.size() / 1024.0;
    double ours = timeOurs(packet, &rows);
    double xmllint = timeXmllint(xmlPath);
    double exiftool = timeExiftool(jpegPath);
    std::printf("%5.1fKB %6d %6d %10.2f", kb, properties, rows, ours * 1e6 / kb);
    if (xmllint > 0) std::printf(" %10.2f", xmllint * 1e6 / kb);
    else std::printf(" %10s", "n/a");
    if (exiftool > 0) std::printf(" %10.2f", exiftool * 1e6 / kb);
    else std::printf(" %10s", "n/a");
    printRatio(xmllint, ours);
    printRatio(exiftool, ours);
    std::printf("\n");
    std::remove(xmlPath.c_str());
    std::remove(jpegPath.c_str());
  }
  std::printf("ratios: the reference tool's time over ours (above 1: we are faster)\n");
  return 0;
}
