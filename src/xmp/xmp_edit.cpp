// The XMP packet edited as text (XMP part 1 serialization, XML 1.0 syntax): a scanner that knows
// tags, attributes, comments, processing instructions and CDATA, so that no text content is taken
// for a property; the change in length is given to or taken from the packet's padding.
#include "xmp/xmp_edit.h"

#include <cstring>
#include <vector>

const char XmpExifNamespace[] = "http://ns.adobe.com/exif/1.0/";
const char XmpTiffNamespace[] = "http://ns.adobe.com/tiff/1.0/";

namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isNameChar(char c) { return c && !isSpace(c) && !std::strchr("=/>\"'<", c); }

// One piece of the packet to replace: [begin, end) by `text`.
struct Cut {
  size_t begin, end;
  std::string text;
};

// The prefixes the packet binds to namespace `ns` (xmlns:p="ns" anywhere in a tag).
std::vector<std::string> prefixesOf(const std::string& p, const char* ns) {
  std::vector<std::string> prefixes;
  const std::string quoted = ns;
  for (size_t at = p.find("xmlns:"); at != std::string::npos; at = p.find("xmlns:", at + 6)) {
    size_t nameEnd = at + 6;
    while (nameEnd < p.size() && isNameChar(p[nameEnd])) ++nameEnd;
    size_t q = nameEnd;
    while (q < p.size() && isSpace(p[q])) ++q;
    if (q >= p.size() || p[q] != '=') continue;
    ++q;
    while (q < p.size() && isSpace(p[q])) ++q;
    if (q >= p.size() || (p[q] != '"' && p[q] != '\'')) continue;
    if (p.compare(q + 1, quoted.size(), quoted) == 0 && q + 1 + quoted.size() < p.size() &&
        p[q + 1 + quoted.size()] == p[q])
      prefixes.push_back(p.substr(at + 6, nameEnd - at - 6));
  }
  return prefixes;
}

// Whether `qname` is prefix:local of one of the prefixes, with local chosen by `wanted`.
struct Match {
  const std::vector<std::string>* prefixes;
  const char* local;  // the local name, or its beginning when `prefix` is set
  bool prefix;
  bool operator()(const std::string& qname) const {
    for (const std::string& p : *prefixes) {
      if (qname.size() <= p.size() + 1 || qname.compare(0, p.size(), p) != 0 || qname[p.size()] != ':') continue;
      const std::string local_ = qname.substr(p.size() + 1);
      if (prefix ? local_.compare(0, std::strlen(local), local) == 0 : local_ == local) return true;
    }
    return false;
  }
};

// Start of the white space run that ends at `at`.
size_t spaceBefore(const std::string& p, size_t at) {
  while (at > 0 && isSpace(p[at - 1])) --at;
  return at;
}

// The end of the element whose start tag ends at `tagEnd` (after '>'), name `qname`: after its
// matching end tag; npos when there is none.
size_t elementEnd(const std::string& p, size_t tagEnd, const std::string& qname) {
  int depth = 1;
  for (size_t at = p.find('<', tagEnd); at != std::string::npos; at = p.find('<', at + 1)) {
    const bool closing = at + 1 < p.size() && p[at + 1] == '/';
    const size_t nameAt = at + (closing ? 2 : 1);
    if (p.compare(nameAt, qname.size(), qname) != 0 || isNameChar(p[nameAt + qname.size()])) continue;
    const size_t close = p.find('>', nameAt);
    if (close == std::string::npos) return std::string::npos;
    if (!closing && p[close - 1] != '/') ++depth;
    if (closing && --depth == 0) return close + 1;
  }
  return std::string::npos;
}

// Walks the tags of the packet; for an element or attribute that `match` names, `onElement`
// (start of the start tag, end of the start tag, name) or `onAttribute` (start of the name,
// start of the value, end of the value) records its cuts. Returns false on a broken tag.
template <typename Element, typename Attribute>
bool walkTags(const std::string& p, const Match& match, Element onElement, Attribute onAttribute) {
  size_t at = 0;
  while ((at = p.find('<', at)) != std::string::npos) {
    const char* skips[3][2] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
    bool skipped = false;
    for (auto& s : skips) {
      if (p.compare(at, std::strlen(s[0]), s[0]) != 0) continue;
      const size_t end = p.find(s[1], at);
      if (end == std::string::npos) return false;
      at = end + std::strlen(s[1]);
      skipped = true;
      break;
    }
    if (skipped) continue;
    size_t i = at + 1;
    if (i < p.size() && (p[i] == '/' || p[i] == '!')) {
      at = p.find('>', i);
      if (at == std::string::npos) return false;
      continue;
    }
    while (i < p.size() && isNameChar(p[i])) ++i;
    const std::string name = p.substr(at + 1, i - at - 1);
    for (;;) {  // the attributes
      while (i < p.size() && isSpace(p[i])) ++i;
      if (i >= p.size()) return false;
      if (p[i] == '>' || p.compare(i, 2, "/>") == 0) break;
      const size_t nameAt = i;
      while (i < p.size() && isNameChar(p[i])) ++i;
      const std::string attribute = p.substr(nameAt, i - nameAt);
      while (i < p.size() && isSpace(p[i])) ++i;
      if (i >= p.size() || p[i] != '=') return false;
      ++i;
      while (i < p.size() && isSpace(p[i])) ++i;
      if (i >= p.size() || (p[i] != '"' && p[i] != '\'')) return false;
      const size_t valueEnd = p.find(p[i], i + 1);
      if (valueEnd == std::string::npos) return false;
      if (match(attribute)) onAttribute(nameAt, i + 1, valueEnd);
      i = valueEnd + 1;
    }
    const size_t tagEnd = p[i] == '>' ? i + 1 : i + 2;
    if (match(name)) {
      const size_t end = onElement(at, tagEnd, name);
      if (end == std::string::npos) return false;
      at = end;
    } else {
      at = tagEnd;
    }
  }
  return true;
}

// Applies the cuts (in packet order, none overlapping) and keeps the length where the padding
// before "<?xpacket end" allows it.
void applyCuts(std::string* packet, const std::vector<Cut>& cuts) {
  std::string out;
  size_t from = 0;
  for (const Cut& c : cuts) {
    out.append(*packet, from, c.begin - from);
    out += c.text;
    from = c.end;
  }
  out.append(*packet, from, std::string::npos);
  const size_t trailer = out.rfind("<?xpacket end");
  if (trailer != std::string::npos) {
    if (out.size() < packet->size()) {
      out.insert(trailer, packet->size() - out.size(), ' ');
    } else {
      const size_t padding = trailer - spaceBefore(out, trailer), over = out.size() - packet->size();
      if (over > 0 && padding > over) out.erase(trailer - over, over);  // one blank kept before it
    }
  }
  packet->swap(out);
}
}  // namespace

bool removeXmpGps(std::string* packet) {
  const std::vector<std::string> prefixes = prefixesOf(*packet, XmpExifNamespace);
  if (prefixes.empty()) return false;
  std::vector<Cut> cuts;
  const std::string& p = *packet;
  const bool ok = walkTags(
      p, Match{&prefixes, "GPS", true},
      [&](size_t start, size_t tagEnd, const std::string& name) {
        const size_t end = p[tagEnd - 2] == '/' ? tagEnd : elementEnd(p, tagEnd, name);
        if (end != std::string::npos) cuts.push_back(Cut{spaceBefore(p, start), end, ""});
        return end;
      },
      [&](size_t nameAt, size_t, size_t valueEnd) { cuts.push_back(Cut{spaceBefore(p, nameAt), valueEnd + 1, ""}); });
  if (!ok || cuts.empty()) return false;
  applyCuts(packet, cuts);
  return true;
}

bool setXmpProperty(std::string* packet, const char* ns, const char* name, const char* value) {
  const std::vector<std::string> prefixes = prefixesOf(*packet, ns);
  if (prefixes.empty()) return false;
  std::vector<Cut> cuts;
  const std::string& p = *packet;
  const bool ok = walkTags(
      p, Match{&prefixes, name, false},
      [&](size_t, size_t tagEnd, const std::string& qname) {
        if (p[tagEnd - 2] == '/') return tagEnd;
        const size_t end = elementEnd(p, tagEnd, qname);
        const size_t close = end == std::string::npos ? end : p.rfind('<', end - 1);
        if (close != std::string::npos && p.find('<', tagEnd) == close && p.compare(tagEnd, close - tagEnd, value) != 0)
          cuts.push_back(Cut{tagEnd, close, value});
        return end;
      },
      [&](size_t, size_t valueAt, size_t valueEnd) {
        if (p.compare(valueAt, valueEnd - valueAt, value) != 0) cuts.push_back(Cut{valueAt, valueEnd, value});
      });
  if (!ok || cuts.empty()) return false;
  applyCuts(packet, cuts);
  return true;
}
