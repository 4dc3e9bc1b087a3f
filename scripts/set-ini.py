#!/usr/bin/env python3
"""Sets one key of a Windows INI file, keeping every other line as it is (CR LF endings).
Usage: set-ini.py FILE SECTION KEY VALUE"""
import os
import sys

path, section, key, value = sys.argv[1:5]
lines = []
if os.path.exists(path):
    with open(path, encoding="latin-1", newline="") as f:
        lines = f.read().splitlines()
out, in_section, done, seen = [], False, False, False
for line in lines:
    s = line.strip()
    if s.startswith("[") and s.endswith("]"):
        if in_section and not done:
            out.append(f"{key}={value}")
            done = True
        in_section = s[1:-1].strip().lower() == section.lower()
        seen = seen or in_section
    elif in_section and not done and s.split("=", 1)[0].strip().lower() == key.lower():
        out.append(f"{key}={value}")
        done = True
        continue
    out.append(line)
if not done:
    if not seen:
        out.append(f"[{section}]")
    out.append(f"{key}={value}")
with open(path, "w", encoding="latin-1", newline="") as f:
    f.write("\r\n".join(out) + "\r\n")
