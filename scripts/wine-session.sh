#!/bin/bash
# Starts or stops the session the Windows tests run in: an Xvfb screen when there is no
# display, the build folder's Wine prefix and its background processes (output to /dev/null,
# so they never hold a test's pipe). Usage: wine-session.sh start|stop BUILD_DIR
# `start` prints the DISPLAY to use; `stop` ends only what `start` started.
set -u
action="${1:-}"
build="${2:-}"
[ -n "$action" ] && [ -n "$build" ] || { echo "usage: wine-session.sh start|stop BUILD_DIR" >&2; exit 2; }
build="$(cd "$build" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
state="$build/.wine-session"

case "$action" in
start)
  mkdir -p "$state"
  if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 90 130); do
      [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      echo $! > "$state/xvfb.pid"
      for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
      export DISPLAY=":$n"
      break
    done
  fi
  echo "${DISPLAY:-}" > "$state/display"
  [ -f "$WINEPREFIX/.qm-ready" ] || "$here/wine-prefix.sh" "$WINEPREFIX" >/dev/null 2>&1 </dev/null
  wineserver -p >/dev/null 2>&1 </dev/null
  keeper="$(find "$build" -name qm_wine_keeper.exe -print -quit)"
  if [ -n "$keeper" ]; then
    rm -f "$state/keeper.ready"
    setsid wine "$keeper" "Z:${state//\//\\}\\keeper.ready" >/dev/null 2>&1 </dev/null &
    echo $! > "$state/keeper.pid"
    for _ in $(seq 1 600); do [ -e "$state/keeper.ready" ] && break; sleep 0.1; done
  fi
  echo "${DISPLAY:-}"
  ;;
stop)
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  if [ -f "$state/xvfb.pid" ]; then
    kill "$(cat "$state/xvfb.pid")" 2>/dev/null
    rm -f "$state/xvfb.pid"
  fi
  rm -f "$state/keeper.pid" "$state/display"
  ;;
*)
  echo "usage: wine-session.sh start|stop BUILD_DIR" >&2
  exit 2
  ;;
esac
exit 0
