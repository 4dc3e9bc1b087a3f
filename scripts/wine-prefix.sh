#!/bin/sh
# Makes a Wine prefix for tests and demos: initialised once, windows drawn by Wine itself
# (no two-second wait for a window manager), no crash dialogs, the Wine fonts installed.
set -e
prefix="$1"
[ -n "$prefix" ] || { echo "usage: wine-prefix.sh PREFIX" >&2; exit 2; }
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$prefix"
wineboot -i
wineserver -w
reg_add() { wine reg add "$1" /v "$2" /t "$3" /d "$4" /f >/dev/null; }
reg_add 'HKCU\Software\Wine\X11 Driver' Managed REG_SZ N
reg_add 'HKCU\Software\Wine\X11 Driver' Decorated REG_SZ Y
reg_add 'HKCU\Software\Wine\WineDbg' ShowCrashDialog REG_DWORD 0
reg_add 'HKCU\Software\Wine\DllOverrides' winemenubuilder.exe REG_SZ ''
wineserver -w
if [ -d /usr/share/wine/fonts ]; then
  mkdir -p "$prefix/drive_c/windows/Fonts"
  cp -n /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true
fi
touch "$prefix/.qm-ready"
