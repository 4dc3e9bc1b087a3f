// quillmark-cli info's output forms: the escaped text form, the JSON array and the CSV table
// (RFC 8259 strings, RFC 4180 fields with a UTF-8 byte-order mark), written record by record.
#include "cli/info_output.h"

bool infoFormatByName(const std::string& name, InfoFormat* format) {
  if (name == "text") *format = InfoFormatText;
  else if (name == "json") *format = InfoFormatJson;
  else if (name == "csv") *format = InfoFormatCsv;
  else return false;
  return true;
}

std::string escapeInfoText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\\') out += "\\\\";
    else out.push_back(c);
  }
  return out;
}

std::string jsonString(const std::string& text) {
  static const char Hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7F) out += std::string("\\u00") + Hex[c >> 4] + Hex[c & 15];
    else out.push_back(ch);
  }
  return out + "\"";
}

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out.push_back(c);
  }
  return out + "\"";
}

namespace {
bool isSeparator(const MetadataRow& row) { return row.name.empty() && row.value.empty(); }

void writeTextRecord(InfoWriter* w, const InfoRecord& record, const std::string& errorName) {
  if (w->fileCount > 1) std::fprintf(w->out, "== %s ==\n", escapeInfoText(record.path).c_str());
  if (!record.ok) {
    std::fprintf(w->out, "%s\t%s\n", escapeInfoText(errorName).c_str(), escapeInfoText(record.error).c_str());
    return;
  }
  for (const MetadataRow& row : record.rows)
    std::fprintf(w->out, "%s\t%s\n", escapeInfoText(row.name).c_str(), escapeInfoText(row.value).c_str());
}

void writeJsonRecord(InfoWriter* w, const InfoRecord& record) {
  std::string text = w->written ? ",\n" : "\n";
  text += "{\"path\": " + jsonString(record.path) + ", \"status\": " + (record.ok ? "\"ok\"" : "\"error\"") +
          ", \"error\": " + (record.ok ? "null" : jsonString(record.error)) + ", \"rows\": [";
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
  if (w->format == InfoFormatCsv) std::fputs("\xEF\xBB\xBFpath,name,value\r\n", w->out);
}

void writeInfoRecord(InfoWriter* w, const InfoRecord& record, const std::string& errorName) {
  if (w->format == InfoFormatText) writeTextRecord(w, record, errorName);
  else if (w->format == InfoFormatJson) writeJsonRecord(w, record);
  else writeCsvRecord(w, record, errorName);
  ++w->written;
}

void endInfoOutput(InfoWriter* w) {
  if (w->format == InfoFormatJson) std::fputs(w->written ? "\n]\n" : "]\n", w->out);
}
