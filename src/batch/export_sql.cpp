// SQL script export (MySQL/MariaDB dialect: backslash escapes, IF EXISTS, backquoted names):
// DROP, SET NAMES, CREATE TABLE photo_list with one text column per title, then INSERT
// statements with one parenthesised row per file. The script loads with a server's defaults:
// the client and table character sets are declared, names are quoted and unique, columns hold
// any length, and long scripts are split into statements that fit the packet limit.
#include <cstdio>
#include <string>
#include <unordered_set>

#include "batch/export_writer.h"
#include "jpeg/jpeg_file.h"

namespace {

// Windows-1250 bytes 0x80-0xFF in plain 7-bit letters, for column names.
const char Transliteration[129] =
    "\x45\x20\x2C\x20\x22\x2E\x2B\x49\x20\x25\x53\x3C\x53\x54\x5A\x5A"
    "\x20\x27\x27\x22\x22\x2A\x2D\x2D\x20\x20\x73\x3E\x73\x74\x7A\x7A"
    "\x20\x5E\x5E\x4C\x6F\x41\x7C\x53\x22\x63\x53\x3C\x2D\x20\x72\x5A"
    "\x27\x3D\x2C\x49\x27\x75\x50\x2E\x2C\x61\x73\x3E\x4C\x22\x49\x7A"
    "\x52\x41\x41\x41\x41\x4C\x43\x43\x43\x45\x45\x45\x45\x49\x49\x44"
    "\x44\x4E\x4E\x4F\x4F\x4F\x4F\x78\x52\x55\x55\x55\x55\x59\x54\x62"
    "\x72\x61\x61\x61\x61\x6C\x63\x63\x63\x65\x65\x65\x65\x69\x69\x64"
    "\x64\x6E\x6E\x6F\x6F\x6F\x6F\x3A\x72\x75\x75\x75\x75\x79\x74\x27";

enum : size_t {
  SqlNameLimit = 64,            // longest identifier the server takes
  SqlStatementLimit = 1 << 20,  // an INSERT is closed after about this many bytes (packet limits)
};

// The name made from a title: transliterated, then [a-z0-9_] with no leading digit.
std::string baseName(const char* title) {
  std::string name;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(title); *p; ++p) {
    unsigned char c = *p >= 0x80 ? static_cast<unsigned char>(Transliteration[*p - 0x80]) : *p;
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + 32);
    bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9' && !name.empty());
    name.push_back(keep ? static_cast<char>(c) : '_');
  }
  return name;
}

// A byte the Central European code page leaves undefined (the server refuses it in cp1250).
bool undefinedIn1250(unsigned char c) { return c == 0x81 || c == 0x83 || c == 0x88 || c == 0x90 || c == 0x98; }

void appendUtf8Hex(std::string& out, unsigned c) {
  unsigned char bytes[3];
  int n;
  if (c < 0x80) {
    bytes[0] = static_cast<unsigned char>(c), n = 1;
  } else if (c < 0x800) {
    bytes[0] = static_cast<unsigned char>(0xC0 | (c >> 6)), bytes[1] = static_cast<unsigned char>(0x80 | (c & 0x3F)), n = 2;
  } else {
    bytes[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
    bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    bytes[2] = static_cast<unsigned char>(0x80 | (c & 0x3F)), n = 3;
  }
  char hex[8];
  for (int i = 0; i < n; ++i) {
    std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
    out += hex;
  }
}

// ,'value' with \ before ' and \ and the control bytes a text-mode reader would change (LF, CR,
// Ctrl-Z) as \n \r \Z; a value holding a byte undefined in its code page is written as a UTF-8
// hex literal instead, which says exactly which characters it holds.
void writeValue(ExportSink* sink, const char* text, int32_t codePageClass, std::string& scratch) {
  if (!text || !*text) {
    SinkText(sink, ",NULL");
    return;
  }
  scratch.clear();
  bool hex = false;
  if (codePageClass == CodePageCentralEurope)
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && !hex; ++p) hex = undefinedIn1250(*p);
  if (hex) {
    scratch = ",_utf8 X'";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
      appendUtf8Hex(scratch, ExportCharacter(*p, codePageClass));
    scratch += "'";
    SinkBytes(sink, scratch.data(), scratch.size());
    return;
  }
  scratch = ",'";
  for (const char* p = text; *p; ++p) {
    switch (*p) {
      case '\'': scratch += "\\'"; break;
      case '\\': scratch += "\\\\"; break;
      case '\n': scratch += "\\n"; break;
      case '\r': scratch += "\\r"; break;
      case '\x1A': scratch += "\\Z"; break;
      default: scratch.push_back(*p); break;
    }
  }
  scratch += "'";
  SinkBytes(sink, scratch.data(), scratch.size());
}

const char InsertLine[] = "INSERT INTO photo_list VALUES ";

}  // namespace

std::vector<std::string> SqlColumnNames(const PropertyList* columns) {
  std::vector<std::string> names;
  std::unordered_set<std::string> taken = {"id"};
  for (int32_t c = 0; c < EntryCount(columns); ++c) {
    const PropertyEntry* entry = EntryAt(columns, c);
    const char* title = entry && entry->kind == PropertyEntryText ? entry->text : nullptr;
    std::string name = title && *title ? baseName(title) : "c" + std::to_string(c);
    if (name.size() > SqlNameLimit) name.resize(SqlNameLimit);
    // A second column of the same name (or one named id) gets "_<column number>", then a count.
    for (int k = 1; taken.count(name); ++k) {
      std::string suffix = "_" + std::to_string(c) + (k > 1 ? "_" + std::to_string(k) : "");
      std::string base = title && *title ? baseName(title) : "c" + std::to_string(c);
      if (base.size() > SqlNameLimit - suffix.size()) base.resize(SqlNameLimit - suffix.size());
      name = base + suffix;
    }
    taken.insert(name);
    names.push_back(name);
  }
  return names;
}

void WriteSqlPreamble(ExportSink* sink, int32_t codePageClass) {
  SinkText(sink, "DROP TABLE IF EXISTS photo_list;\r\n\r\n");
  // The bytes are in the texts' code page; without this line a client of another default
  // character set refuses or changes every byte above 127.
  SinkText(sink, codePageClass == CodePageCentralEurope ? "SET NAMES cp1250;\r\n\r\n" : "SET NAMES latin1;\r\n\r\n");
}

void WriteSqlTable(ExportSink* sink, int32_t codePageClass, const ExportTable* table) {
  SinkText(sink, "CREATE TABLE photo_list (\r\n  id int(10) unsigned NOT NULL auto_increment,\r\n");
  for (const std::string& name : SqlColumnNames(&table->columns)) {
    SinkText(sink, "  `");
    SinkText(sink, name.c_str());
    SinkText(sink, "` mediumtext NULL default NULL,\r\n");
  }
  // The table keeps every character of both code pages whatever the server's default set is.
  SinkText(sink, "  PRIMARY KEY (id)\r\n) DEFAULT CHARSET=utf8;\r\n");
  ExportRowCells walk;
  InitRowCells(&walk, table);
  int32_t last = -1;
  for (int32_t r = 0; r < EntryCount(&table->rows); ++r)
    if (EntryAt(&table->rows, r)->kind == PropertyEntryChild && EntryAt(&table->rows, r)->child) last = r;
  // Without rows the script only creates the empty table: an INSERT without values cannot load.
  if (last < 0) return;
  SinkText(sink, "\r\n");
  SinkLine(sink, InsertLine);
  uint64_t statementStart = sink->written;
  std::string scratch;
  char number[16];
  for (int32_t r = 0; r <= last; ++r) {
    if (!LoadRowCells(&walk, r)) continue;
    std::snprintf(number, sizeof number, "(%d", static_cast<int>(r + 1));
    SinkText(sink, number);
    for (int32_t c = 0; c < walk.columnCount; ++c) writeValue(sink, walk.cells[c], codePageClass, scratch);
    if (r == last) {
      SinkText(sink, ");\r\n");
    } else if (sink->written - statementStart >= SqlStatementLimit) {
      SinkText(sink, ");\r\n");
      SinkLine(sink, InsertLine);
      statementStart = sink->written;
    } else {
      SinkText(sink, "),\r\n");
    }
  }
}
