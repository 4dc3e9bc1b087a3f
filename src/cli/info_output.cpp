// quillmark-cli info's output forms: the escaped text form, the JSON array and the CSV table
// (RFC 8259 strings, RFC 4180 fields with a UTF-8 byte-order mark), written record by record.
#include "cli/info_output.h"

// Writes metadata records to a stream as text, JSON or CSV. A caller fills in the format, the
// stream and the number of files of an InfoWriter, then calls beginInfoOutput once,
// writeInfoRecord for each file and endInfoOutput once. The count of written records, reset at the
// beginning, tells the JSON form when a comma is due and how to close the array, so the order of
// the calls must be kept.
bool infoFormatByName(const std::string& name, InfoFormat* format) {
  if (name == "text") *format = InfoFormatText;
  else if (name == "json") *format = InfoFormatJson;
  else if (name == "csv") *format = InfoFormatCsv;
  else return false;
  return true;
}

namespace {
// Appends `text` to `out` with tab, CR, LF and backslash escaped, copying the runs between them.
void appendEscaped(const std::string& text, std::string* out) {
  // Start of the stretch not yet copied. For a, tab, b the loop copies "a", adds \t and sets run
  // to 2; the append after the loop brings "b".
  size_t run = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c != '\t' && c != '\r' && c != '\n' && c != '\\') continue;
    out->append(text, run, at - run);
    *out += c == '\t' ? "\\t" : c == '\r' ? "\\r" : c == '\n' ? "\\n" : "\\\\";
    run = at + 1;
  }
  // When the text ends in an escaped character, run equals its size, which append accepts and adds
  // nothing.
  out->append(text, run, std::string::npos);
}
}  // namespace

std::string escapeInfoText(const std::string& text) {
  std::string out;
  appendEscaped(text, &out);
  return out;
}

std::string jsonString(const std::string& text) {
  static const char Hex[] = "0123456789abcdef";
  std::string out = "\"";
  size_t run = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    // Unsigned, because a plain char may be negative for bytes from 0x80 on and would then look
    // like a control character.
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7F) continue;
    out.append(text, run, at - run);
    run = at + 1;
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else out += std::string("\\u00") + Hex[c >> 4] + Hex[c & 15];
  }
  out.append(text, run, std::string::npos);
  return out + "\"";
}

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    // A quote inside a quoted field is doubled: 5" wide, new becomes "5"" wide, new".
    if (c == '"') out += '"';
    out.push_back(c);
  }
  return out + "\"";
}

namespace {
// A row with neither name nor value is an empty divider. The text form prints it, while JSON and
// CSV leave it out.
bool isSeparator(const MetadataRow& row) { return row.name.empty() && row.value.empty(); }

void writeTextRow(InfoWriter* w, const std::string& name, const std::string& value, std::string* line) {
  line->clear();
  appendEscaped(name, line);
  *line += '\t';
  appendEscaped(value, line);
  *line += '\n';
  std::fwrite(line->data(), 1, line->size(), w->out);
}

void writeTextRecord(InfoWriter* w, const InfoRecord& record, const std::string& errorName) {
  // With a single file the heading is dropped, so the output holds nothing but its rows.
  if (w->fileCount > 1) std::fprintf(w->out, "== %s ==\n", escapeInfoText(record.path).c_str());
  std::string line;
  if (!record.ok) return writeTextRow(w, errorName, record.error, &line);
  for (const MetadataRow& row : record.rows) writeTextRow(w, row.name, row.value, &line);
}

void writeJsonRecord(InfoWriter* w, const InfoRecord& record) {
  std::string text = w->written ? ",\n" : "\n";
  text += "{\"path\": " + jsonString(record.path) + ", \"status\": " + (record.ok ? "\"ok\"" : "\"error\"") +
          ", \"error\": " + (record.ok ? "null" : jsonString(record.error)) + ", \"rows\": [";
  // Tracks whether a row was written, not the position in the list: a leading divider is skipped
  // and must not cause a comma. If it is still true at the end, the array closes as [].
  bool first = true;
  for (const MetadataRow& row : record.rows) {
    if (isSeparator(row)) continue;
    text += first ? "\n  " : ",\n  ";
    text += "{\"name\": " + jsonString(row.name) + ", \"value\": " + jsonString(row.value) + "}";
    first = false;
  }
  text += first ? "]}" : "\n]}";
  std::fputs(text.c_str(), w->out);
}

void writeCsvRecord(InfoWriter* w, const InfoRecord& record, const std::string& errorName) {
  const std::string path = csvField(record.path) + ",";
  if (!record.ok) {
    std::fprintf(w->out, "%s%s,%s\r\n", path.c_str(), csvField(errorName).c_str(), csvField(record.error).c_str());
    return;
  }
  for (const MetadataRow& row : record.rows)
    if (!isSeparator(row))
      std::fprintf(w->out, "%s%s,%s\r\n", path.c_str(), csvField(row.name).c_str(), csvField(row.value).c_str());
}
}  // namespace

void beginInfoOutput(InfoWriter* w) {
  w->written = 0;
  if (w->format == InfoFormatJson) std::fputs("[", w->out);
  // A hex escape takes in every hex digit that follows. It ends before "path" only because p is
  // not one; a first column name starting with a to f would need a split string.
  if (w->format == InfoFormatCsv) std::fputs("\xEF\xBB\xBFpath,name,value\r\n", w->out);
}

void writeInfoRecord(InfoWriter* w, const InfoRecord& record, const std::string& errorName) {
  if (w->format == InfoFormatText) writeTextRecord(w, record, errorName);
  else if (w->format == InfoFormatJson) writeJsonRecord(w, record);
  else writeCsvRecord(w, record, errorName);
  ++w->written;
}

void endInfoOutput(InfoWriter* w) {
  // Without records the bracket from the beginning is closed directly to [], which is still valid
  // JSON.
  if (w->format == InfoFormatJson) std::fputs(w->written ? "\n]\n" : "]\n", w->out);
}
