// The progress line of a command over many files: on standard error when that is a terminal, once
// the run has lasted a second, "[done/all] current file", redrawn in place and erased at the end.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

struct CliProgress {
  // Set by beginCliProgress.
  std::FILE* out;            // where the line goes (stderr)
  bool terminal;             // out is a terminal: only then is anything drawn
  int64_t (*clock)();        // milliseconds of a steady clock; tests give their own
  int64_t started;           // clock() at the beginning
  int64_t drawn;             // clock() when the line was last drawn
  size_t total;              // files of the run
  size_t shownLength;        // characters of the line on screen, 0 when none
};

enum : int {
  CliProgressDelayMs = 1000,   // a run shorter than this shows nothing
  CliProgressRedrawMs = 100,   // the line is redrawn at most this often
  CliProgressWidth = 79,       // the line is cut to this many characters
};

// Milliseconds of the process's steady clock.
int64_t cliSteadyMilliseconds();
// Begins the progress of `total` files on `out` (nothing is drawn yet) and makes it the active
// one. `clock` null: the steady clock.
void beginCliProgress(CliProgress* progress, std::FILE* out, size_t total, int64_t (*clock)() = nullptr);
// `done` files finished, `current` next: draws the line when out is a terminal, the run has lasted
// CliProgressDelayMs and the line was not drawn in the last CliProgressRedrawMs.
void stepCliProgress(CliProgress* progress, size_t done, const std::string& current);
// Erases the line, if one is shown (before a message on the same stream); nothing for null.
void clearCliProgress(CliProgress* progress);
// Erases the line at the end of the run; the run is no longer the active one.
void endCliProgress(CliProgress* progress);
// The progress of the run under way, which cliFail erases before its message; null when none.
extern CliProgress* ActiveCliProgress;
