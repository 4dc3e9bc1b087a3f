#!/bin/bash
# The setup's round trip in a fresh Wine prefix of its own: the driver first walks the setup's
# pages (which also lets Wine set up what a first setup needs), then the prefix's files and
# registry are listed; the driver installs, upgrades, runs the program and uninstalls; the lists
# taken again must equal the first but for what the uninstall is meant to leave.
# Usage: round_trip.sh SETUP_EXE DRIVER_EXE STAGE_DIR WORK_DIR SCRIPTS_DIR   (needs DISPLAY)
set -u
setup="$1" driver="$2" stage="$3" work="$4" scripts="$5"
[ -n "${DISPLAY:-}" ] || { echo "round_trip.sh needs a display (scripts/wine-session.sh start)"; exit 1; }

rm -rf "$work" && mkdir -p "$work"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
# Shortcuts make no desktop files: nothing of them lives outside the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export QM_SETUP_EXE="$setup" QM_SETUP_STAGE="$stage"

# Runs a program with nothing of this script open but the log, so that Wine's background
# processes, which inherit it, hold no pipe of ctest's.
quietly() {
  local log="$1"; shift
  (
    for fd in /proc/$BASHPID/fd/*; do
      fd="${fd##*/}"
      [ "$fd" -gt 2 ] 2>/dev/null && eval "exec $fd>&-"
    done
    exec "$@" >"$log" 2>&1 </dev/null
  )
}

# snapshot NAME: every path of the prefix (with the size of files) and the registry hives
# without their timestamps, once Wine has ended and written the registry. Also left out: the
# display adapter's DriverDateData, which Wine's display driver rewrites at every start.
snapshot() {
  wineserver -w
  (cd "$WINEPREFIX" && find . -path ./dosdevices -prune -o -name '*.reg' -prune -o -printf '%p\n' | sort) >"$work/$1.files"
  (cd "$WINEPREFIX" && find . -type f ! -name '*.reg' -path './drive_c/*' -printf '%p %s\n' | sort) >"$work/$1.sizes"
  for hive in system user userdef; do
    echo "== $hive"
    sed -e '/^#time=/d' -e 's/^\(\[.*\]\) [0-9]*$/\1/' -e '/^"DriverDateData"=/d' "$WINEPREFIX/$hive.reg"
  done >"$work/$1.reg"
}

failed=0
started=$(date +%s)
quietly "$work/prefix.log" "$scripts/wine-prefix.sh" "$WINEPREFIX" || { cat "$work/prefix.log"; exit 1; }
prefix_ready=$(date +%s)

# drive LOCALE FILTER: one run of the driver program in the user language of LOCALE (a Wine
# process and the programs it starts keep the language it was started with).
drive() {
  local log="$work/driver-${2//[^A-Za-z0-9]/_}-${1%%_*}.log"
  quietly "$log" env LC_ALL="$1" wine "$driver" --gtest_color=no --gtest_filter="$2"
  local rc=$?
  echo "== $2 in $1"
  cat "$log"
  [ $rc -eq 0 ] || { echo "-- failed: $2 in $1 (log: $log)"; failed=1; }
  return $rc
}

# English last: Wine rewrites its font substitutes for the code page of each start, so the
# "before" listing follows a start in the language the last step runs in.
for locale in sl_SI.UTF-8 hr_HR.UTF-8 en_US.UTF-8; do
  drive $locale 'SetupPages.*'
done
drive en_US.UTF-8 'ShippedManifests.*'
snapshot before
drive en_US.UTF-8 'SetupRoundTrip.Step1*' &&
  drive hr_HR.UTF-8 'SetupRoundTrip.Step2*' &&
  drive en_US.UTF-8 'SetupRoundTrip.Step3*'
snapshot after

# What may differ: the cleanup program the uninstaller leaves in the temporary folder, and the
# settings the program wrote beside itself, which the uninstall keeps on purpose.
allowed='^> \./drive_c/users/[^/]*/Temp/_sweep\.exe$|^> \./drive_c/Program Files/Quillmark(/quillmark\.ini)?$'
diff "$work/before.files" "$work/after.files" | grep '^[<>]' | grep -Ev "$allowed" >"$work/files.diff"
diff "$work/before.sizes" "$work/after.sizes" | grep '^[<>]' | grep -Ev '_sweep\.exe|/Quillmark/quillmark\.ini' >"$work/sizes.diff"
diff "$work/before.reg" "$work/after.reg" >"$work/registry.diff"
for d in files sizes registry; do
  if [ -s "$work/$d.diff" ]; then
    echo "The prefix's $d changed beyond what the uninstall may leave:"
    head -40 "$work/$d.diff"
    failed=1
  fi
done
echo "Fresh prefix: $((prefix_ready - started)) s; pages and round trip: $(($(date +%s) - prefix_ready)) s"
# The prefix (about 600 MB) stays only when something failed, for a look inside.
[ $failed -eq 0 ] && rm -rf "$WINEPREFIX"
exit $failed
