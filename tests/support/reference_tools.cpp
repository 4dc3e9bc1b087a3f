// Runs the reference tools natively, or answers from the outputs recorded at build time in the
// Windows build (folder reference-outputs of the build folder).
#include "reference_tools.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "file_bytes.h"

#ifdef _WIN32
#include <gtest/gtest.h>

#include "test_paths.h"
#endif

namespace {

const char* const ScanScriptPerComponent = "0;\n1;\n2;\n";  // one scan per component

// Replaces one character by one, so "-quality 90" becomes "_quality_90". Different options can end
// up alike here; the hash in recordedOutputName tells them apart.
std::string sanitized(const std::string& text) {
  std::string out;
  for (char c : text) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    out += plain ? c : '_';
  }
  return out;
}

#ifdef _WIN32
std::string recordsDir() { return buildDir() + "\\reference-outputs"; }
#endif

}  // namespace

bool runTool(const std::string& commandLine) {
  return std::system((commandLine + " >/dev/null 2>&1").c_str()) == 0;
}

std::string shellQuoted(const std::string& path) { return "'" + path + "'"; }

std::string recordedOutputName(const std::string& tool, const std::string& options,
                               const std::vector<unsigned char>& input) {
  uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a, 64 bits, over the options, a zero and the input
  for (unsigned char b : options) hash = (hash ^ b) * 0x100000001b3ull;
  // The step for a zero byte: XOR with 0 changes nothing, so only the multiplication is left. It
  // marks where the options end, so that options "ab" with input "c" hash a different byte
  // sequence from "a" with "bc".
  hash *= 0x100000001b3ull;
  for (unsigned char b : input) hash = (hash ^ b) * 0x100000001b3ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  // Only the first 40 characters of the options are readable in the name, but the hash covers them
  // all.
  return tool + "-" + sanitized(options.substr(0, 40)) + "-" + hex;
}

#ifndef _WIN32

bool toolAvailable(const std::string& tool) { return runTool("command -v " + tool); }

bool runReferenceTool(const std::string& tool, const std::string& options, const std::string& input,
                      const std::string& output) {
  std::string line = options;
  size_t at = line.find("SCANFILE");
  if (at != std::string::npos) {
    std::string scans = output + ".scans";
    std::string script = ScanScriptPerComponent;
    if (!writeFileBytes(scans, std::vector<unsigned char>(script.begin(), script.end()))) return false;
    // The 8 is the length of "SCANFILE"; only its first occurrence is replaced.
    line.replace(at, 8, shellQuoted(scans));
  }
  if (tool == "convert") return runTool("convert " + shellQuoted(input) + " " + line + " " + shellQuoted(output));
  // The program goes through a file, so its text needs no shell quoting. runTool is not used
  // because its later >/dev/null would override the redirection and leave `output` empty.
  if (tool == "perl") {
    std::string program = output + ".pl";
    if (!writeFileBytes(program, std::vector<unsigned char>(options.begin(), options.end()))) return false;
    return std::system(("perl " + shellQuoted(program) + " " + shellQuoted(input) + " >" + shellQuoted(output) +
                        " 2>/dev/null").c_str()) == 0;
  }
  return runTool(tool + " " + line + " -outfile " + shellQuoted(output) + " " + shellQuoted(input));
}

#else

bool toolAvailable(const std::string& tool) {
  std::vector<unsigned char> line = readFileBytes(recordsDir() + "\\complete");  // "cjpeg djpeg ..."
  // Names are matched as whole words between spaces, so "jpeg" is not found in "cjpeg djpeg". The
  // last name counts only if a newline or space follows it.
  std::string tools = " " + std::string(line.begin(), line.end());
  for (char& c : tools)
    if (c == '\n') c = ' ';
  return tools.find(" " + tool + " ") != std::string::npos;
}

bool runReferenceTool(const std::string& tool, const std::string& options, const std::string& input,
                      const std::string& output) {
  // Otherwise the output of an earlier call could pass for this one's when the record is empty or
  // absent.
  std::remove(output.c_str());
  std::vector<unsigned char> bytes = readFileBytes(input);
  std::string record = recordsDir() + "\\" + recordedOutputName(tool, options, bytes);
  std::vector<unsigned char> status = readFileBytes(record + ".status");
  if (status.empty()) {
    ADD_FAILURE() << tool << " " << options << " on " << input << " (" << bytes.size()
                  << " bytes) was not recorded at build time: add the input to make_reference_outputs.cpp";
    return false;
  }
  std::vector<unsigned char> out = readFileBytes(record);
  // Written before the status is judged, so a run recorded with status 2 returns false but still
  // leaves its output.
  if (!out.empty() && !writeFileBytes(output, out)) return false;
  return status[0] == '0';
}

#endif
