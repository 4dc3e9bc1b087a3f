#!/bin/bash
# Runs one Windows test program of a build folder under Wine with a small file system of its own
# mounted for it (8 MB of memory; QM_SMALL_FS names it in Windows form), for the tests of a full
# disk. Exits 77 (skipped) when it cannot be mounted (mounting needs root).
# Usage: small_file_system.sh BUILD_DIR PROGRAM [ARGUMENTS...]   (PROGRAM relative to BUILD_DIR)
set -u
build="$(cd "$1" && pwd)"
program="$2"
shift 2
point="$(mktemp -d /tmp/qm-small-fs.XXXXXX)"
if ! mount -t tmpfs -o size=8m,mode=0777 qm-small-fs "$point" 2>/dev/null; then
  rmdir "$point"
  echo "skipped: a small file system cannot be mounted here (it needs root)"
  exit 77
fi
cleanup() { umount "$point" && rmdir "$point"; }
trap cleanup EXIT
cd "$build/$(dirname "$program")" || exit 1
QM_SMALL_FS="Z:$(printf '%s' "$point" | tr / '\\')" QM_SOURCE_DIR="$(cd "$(dirname "$0")/../../.." && pwd)" QM_BINARY_DIR="$build" \
  "$build/wine-run.sh" "$build/$program" "$@" </dev/null
