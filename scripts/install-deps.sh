#!/bin/bash
# Makes sure this Debian machine has what the builds and tests need. As root it installs what
# is missing; otherwise it prints the one apt-get line to run and fails.
# Usage: install-deps.sh [run|test]   (run: what the program needs; test: also the test tools)
set -u
need="${1:-test}"

packages=(cmake ninja-build g++ python3 googletest
          g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-tools
          wine wine32:i386 xvfb x11-apps x11-utils imagemagick libimage-exiftool-perl nsis)
if [ "$need" = test ]; then
  packages+=(clang libclang-rt-14-dev libjpeg-turbo-progs libjpeg62-turbo-dev exiv2 libxml2-utils
             mariadb-server mariadb-client w3c-sgml-lib chromium groff man-db)
fi

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
i386=yes
dpkg --print-foreign-architectures 2>/dev/null | grep -qx i386 || i386=no
[ ${#missing[@]} -eq 0 ] && [ "$i386" = yes ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Some packages are missing. Run this once, then try again:" >&2
  echo "  sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
[ "$i386" = yes ] || dpkg --add-architecture i386
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
