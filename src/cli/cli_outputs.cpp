// The refusal of an existing output (without --force), of a JPEG file or the source as the output of
// a command that writes another kind of file, and the same-file test it and transform share.
#include "cli/cli_outputs.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "cli/cli.h"
#include "cli/cli_messages.h"

namespace fs = std::filesystem;

namespace {
// True when the file begins with a JPEG start of image (FF D8), whatever its name.
bool startsAsJpeg(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  unsigned char head[2] = {0, 0};
  const bool read = std::fread(head, 1, 2, file) == 2;
  std::fclose(file);
  return read && head[0] == 0xFF && head[1] == 0xD8;
}
}  // namespace

bool takeForceOption(std::vector<std::string>* args) { return takeFlagOption(args, "--force"); }

bool takeFlagOption(std::vector<std::string>* args, const char* flag) {
  bool found = false;
  for (size_t i = 0; i < args->size();) {
    if ((*args)[i] == flag) {
      args->erase(args->begin() + static_cast<std::ptrdiff_t>(i));
      found = true;
    } else {
      ++i;
    }
  }
  return found;
}

bool cliSameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec) && !ec;
}

int checkCliOutput(const std::string& output, const std::vector<std::string>& sources, const CliOutputRules& rules) {
  std::error_code ec;
  if (!fs::is_regular_file(output, ec)) return 0;  // new, or a folder, device or pipe the write refuses
  if (rules.keepsJpegs) {
    for (const std::string& source : sources)
      if (cliSameFile(source, output)) return cliFail(outputRefusalMessage(output, CliOutputIsSource));
    if (startsAsJpeg(output)) return cliFail(outputRefusalMessage(output, CliOutputIsJpeg));
  }
  if (!rules.force) return cliFail(outputRefusalMessage(output, CliOutputExists));
  return 0;
}
