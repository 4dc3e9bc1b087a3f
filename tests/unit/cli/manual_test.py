#!/usr/bin/env python3
# The manual page of quillmark-cli: groff reads it without a warning (groff -man -ww), and it
# names every command of the overview and every option that a command's --help or the overview
# gives, so that a command or option added later without its manual entry fails here.
import re
import shutil
import subprocess
import sys

SKIP = 77  # ctest's SKIP_RETURN_CODE


def main():
    cli, manual = sys.argv[1:3]
    page = open(manual, encoding="utf-8").read()
    failures = []
    if shutil.which("groff"):
        for device in ("-z", "-Tutf8"):
            run = subprocess.run(["groff", "-man", "-ww", device, manual], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE)
            if run.returncode != 0 or run.stderr:
                failures.append("groff -man -ww %s: %s" % (device, run.stderr.decode(errors="replace").strip()))
    else:
        print("groff is missing: the manual's warnings are not checked")
    overview = subprocess.run([cli, "--help"], stdout=subprocess.PIPE, check=True).stdout.decode()
    commands = re.findall(r"^  (\S+) ", overview.split("commands:\n", 1)[1].split("\n\n", 1)[0], re.M)
    if len(commands) < 10:
        failures.append("the overview lists only %r" % commands)
    escaped = lambda text: text.replace("-", "\\-")
    for command in commands:
        if ".SS %s\n" % escaped(command) not in page:
            failures.append("the manual has no section for the command %s" % command)
        usage = subprocess.run([cli, command, "--help"], stdout=subprocess.PIPE).stdout.decode()
        for option in sorted(set(re.findall(r"(?<![\w-])--[a-z][a-z0-9-]*", usage + overview))):
            if escaped(option) not in page:
                failures.append("the manual does not name %s (from %s --help)" % (option, command))
    for failure in failures:
        print("FAILED: " + failure)
    print("%d commands checked, %d failures" % (len(commands), len(failures)))
    return 1 if failures else (0 if shutil.which("groff") else SKIP)


if __name__ == "__main__":
    sys.exit(main())
