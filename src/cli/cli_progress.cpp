// The progress line: drawn with a carriage return over itself, padded with blanks over a longer
// line before it, cut at a character boundary to one terminal line (a longer line would wrap and
// the return would only go back to its last row); the current file keeps the end of its path.
#include "cli/cli_progress.h"

#include <chrono>

#include "cli/cli_console.h"

#include "xml/xml_utf8.h"

CliProgress* ActiveCliProgress = nullptr;

int64_t cliSteadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {
// A byte that begins a character: any in an 8-bit text, no continuation byte in UTF-8.
bool beginsCharacter(const std::string& text, size_t at, bool utf8) {
  return !utf8 || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}
// Characters of `text` (UTF-8 sequences when it is UTF-8, else bytes).
size_t characters(const std::string& text) {
  const bool utf8 = xmlIsUtf8(text.c_str());
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) n += beginsCharacter(text, i, utf8);
  return n;
}
// The last `keep` characters of `text`.
std::string lastCharacters(const std::string& text, size_t keep) {
  const bool utf8 = xmlIsUtf8(text.c_str());
  size_t n = characters(text), at = 0;
  while (n > keep && at < text.size()) {
    ++at;
    while (at < text.size() && !beginsCharacter(text, at, utf8)) ++at;
    --n;
  }
  return text.substr(at);
}
}  // namespace

void beginCliProgress(CliProgress* p, std::FILE* out, size_t total, int64_t (*clock)()) {
  p->out = out;
  p->terminal = cliIsTerminal(out);
  p->clock = clock ? clock : cliSteadyMilliseconds;
  p->started = p->clock();
  p->drawn = p->started - CliProgressRedrawMs;
  p->total = total;
  p->shownLength = 0;
  ActiveCliProgress = p;
}

void stepCliProgress(CliProgress* p, size_t done, const std::string& current) {
  if (!p->terminal) return;
  const int64_t now = p->clock();
  if (now - p->started < CliProgressDelayMs || now - p->drawn < CliProgressRedrawMs) return;
  p->drawn = now;
  std::string line = "[" + std::to_string(done) + "/" + std::to_string(p->total) + "] ";
  const std::string& name = current;  // as the stream's other messages give paths
  const size_t room = CliProgressWidth > characters(line) + 3 ? CliProgressWidth - characters(line) : 0;
  line += characters(name) <= room ? name : "..." + lastCharacters(name, room - 3);
  const size_t length = characters(line);
  if (length < p->shownLength) line += std::string(p->shownLength - length, ' ');
  std::fprintf(p->out, "\r%s", line.c_str());
  std::fflush(p->out);
  p->shownLength = length;
}

void endCliProgress(CliProgress* p) {
  clearCliProgress(p);
  if (ActiveCliProgress == p) ActiveCliProgress = nullptr;
}

void clearCliProgress(CliProgress* p) {
  if (!p || !p->shownLength) return;
  std::fprintf(p->out, "\r%s\r", std::string(p->shownLength, ' ').c_str());
  std::fflush(p->out);
  p->shownLength = 0;
}
