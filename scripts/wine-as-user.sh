#!/bin/bash
# Runs one Windows test program of a build folder under Wine as the unprivileged user "nobody",
# in a prefix of that user's own, without a display (Wine's null graphics driver), from a folder
# that user can write (the program keeps its settings beside itself). For tests that mean
# something only without root's rights, such as a read-only file refusing to be opened for
# writing. Exits 77 (skipped) when it cannot run so.
# Usage: wine-as-user.sh BUILD_DIR PROGRAM [ARGUMENTS...]   (PROGRAM relative to BUILD_DIR)
set -u
build="$(cd "$1" && pwd)"
program="$2"
shift 2
if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null || ! id nobody >/dev/null 2>&1; then
  echo "skipped: running as another user needs root, setpriv and the user nobody"
  exit 77
fi
here="$(cd "$(dirname "$0")" && pwd)"
home="/tmp/qm-as-user.$(printf '%s' "$build" | md5sum | cut -c1-8)"
mkdir -p "$home"
chown nobody:nogroup "$home"
as_user() {
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i HOME="$home" PATH="$PATH" TZ="${TZ:-}" WINEPREFIX="$home/prefix" WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=" "$@"
}
if [ ! -f "$home/prefix/.qm-ready" ]; then
  as_user sh -c "'$here/wine-prefix.sh' '$home/prefix' && \
    wine reg add 'HKCU\\Software\\Wine\\Drivers' /v Graphics /t REG_SZ /d null /f && wineserver -w" \
    >/dev/null 2>&1 </dev/null || { echo "cannot make the Wine prefix of user nobody"; exit 1; }
fi
name="$(basename "$program")"
cp "$build/$program" "$home/$name" && chown nobody:nogroup "$home/$name"
as_user env QM_BINARY_DIR="$home" QM_SOURCE_DIR="$here/.." wine "$home/$name" "$@" </dev/null
status=$?
as_user wineserver -k >/dev/null 2>&1
exit $status
