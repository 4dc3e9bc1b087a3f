// The check of a file a command is about to create, made before anything is read or written: an
// existing file is replaced only with --force, and a photograph never becomes another kind of file.
#pragma once
#include <string>
#include <vector>

// What a command may do with its output. `force`: --force was given. `keepsJpegs`: the output is
// not a JPEG file (export, decode, exif-save), so an existing JPEG file or one of `sources` is
// refused even with --force.
struct CliOutputRules {
  bool force;
  bool keepsJpegs;
};

// Removes every `flag` ("--force", "--dry-run") from `args`; true when there was one.
bool takeFlagOption(std::vector<std::string>* args, const char* flag);
// takeFlagOption(args, "--force").
bool takeForceOption(std::vector<std::string>* args);

// 0 when `output` may be written: it does not exist as a file, or --force allows replacing it and
// it is neither a JPEG file (by its first bytes) nor one of `sources` where the rules keep JPEGs.
// Otherwise prints the refusal naming `output` and returns 1. Folders, devices and pipes are left
// to the safe write path, which refuses them with its own message.
int checkCliOutput(const std::string& output, const std::vector<std::string>& sources, const CliOutputRules& rules);

// True when `a` and `b` name one existing file (links and letter case resolved by the system).
bool cliSameFile(const std::string& a, const std::string& b);
