#!/bin/sh
# The file system of the file-time test: an ext2 image with 128-byte inodes, which holds times
# from 1901-12-13 to 2038-01-19 only, loop-mounted in the build folder (when this machine lets us).
# Usage: time_disk.sh setup|cleanup BUILD_DIR
action="$1"
disk="$2/tests/win32/shell/time-disk"
case "$action" in
setup)
  umount "$disk" 2>/dev/null
  rm -rf "$disk" "$disk.img" "$disk.unavailable"
  mkdir -p "$disk"
  if ! { truncate -s 2M "$disk.img" && mkfs.ext2 -q -F -I 128 "$disk.img" && mount -o loop "$disk.img" "$disk"; } \
      >"$disk.unavailable" 2>&1; then
    echo "no ext2 image for the file-time test: $(cat "$disk.unavailable")"
  else
    rm -f "$disk.unavailable"
  fi
  ;;
cleanup)
  umount "$disk" 2>/dev/null
  rm -rf "$disk" "$disk.img" "$disk.unavailable"
  ;;
*)
  echo "usage: time_disk.sh setup|cleanup BUILD_DIR" >&2
  exit 2
  ;;
esac
exit 0
