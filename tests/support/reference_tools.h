// The reference tools of the tests (cjpeg, djpeg, ImageMagick's convert, perl with exiftool's
// library) run on files. Natively
// they run; in the Windows build, where these Linux programs cannot run, every call is answered
// from the outputs the build made beforehand for the same tool, options and input bytes.
#pragma once
#include <string>
#include <vector>

// True when `tool` can answer here: natively when it is on PATH; in the Windows build when the
// build made the recorded outputs (tests/unit/display/make_reference_outputs.cpp).
bool toolAvailable(const std::string& tool);
// Runs `tool` with `options` on the file `input`, writing `output`: cjpeg and djpeg as
// "tool options -outfile output input", convert as "convert input options output", perl with
// `options` as its program text and its standard output as the output. The word SCANFILE in
// the options stands for a scan script that codes one component per scan. True on
// exit status 0 (djpeg exits 2 on warnings and still writes its output). In the Windows build an
// input the build did not record is a test failure, not a silent false.
bool runReferenceTool(const std::string& tool, const std::string& options, const std::string& input,
                      const std::string& output);
// Runs a shell command line natively; true on exit status 0. Output goes to /dev/null.
bool runTool(const std::string& commandLine);
// Single-quotes a path for the shell.
std::string shellQuoted(const std::string& path);

// The file name under which the build records the output of `tool` with `options` for an input
// with these bytes (a hash of both); the exit status is kept beside it with ".status" appended.
std::string recordedOutputName(const std::string& tool, const std::string& options,
                               const std::vector<unsigned char>& input);
