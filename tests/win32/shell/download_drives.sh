#!/bin/sh
# The drives of the automatic download tests in the build folder's Wine prefix: Q: and R: are
# folders that play camera cards, and download-disk is a 1 MiB file system of its own (a tmpfs,
# when this machine lets us mount one) that fills up during a copy.
# Usage: download_drives.sh setup|cleanup BUILD_DIR SOURCE_DIR
action="$1"
build="$2"
source="$3"
prefix="$build/wineprefix"
here="$build/tests/win32/shell"
disk="$here/download-disk"

case "$action" in
setup)
  [ -f "$prefix/.qm-ready" ] || "$source/scripts/wine-prefix.sh" "$prefix" >/dev/null 2>&1 </dev/null || exit 1
  for drive in q r; do
    rm -rf "$here/download-card-$drive"
    mkdir -p "$here/download-card-$drive"
    rm -f "$prefix/dosdevices/$drive:"
    ln -s "$here/download-card-$drive" "$prefix/dosdevices/$drive:"
  done
  umount "$disk" 2>/dev/null
  rm -rf "$disk" "$disk.unavailable"
  mkdir -p "$disk"
  if ! mount -t tmpfs -o size=1m tmpfs "$disk" 2>"$disk.unavailable"; then
    echo "no small file system for the full-disk test: $(cat "$disk.unavailable")"
  else
    rm -f "$disk.unavailable"
  fi
  ;;
cleanup)
  for drive in q r; do
    rm -f "$prefix/dosdevices/$drive:"
    rm -rf "$here/download-card-$drive"
  done
  umount "$disk" 2>/dev/null
  rm -rf "$disk" "$disk.unavailable"
  ;;
*)
  echo "usage: download_drives.sh setup|cleanup BUILD_DIR SOURCE_DIR" >&2
  exit 2
  ;;
esac
exit 0
