#!/bin/sh
# cmake --install of the native build into a fresh prefix: quillmark-cli in bin/ runs from there,
# and its manual page is in share/man/man1/, the same bytes as docs/quillmark-cli.1.
# Usage: install_test.sh CMAKE BUILD_DIR PREFIX SOURCE_DIR
cmake=$1 build=$2 prefix=$3 source=$4
rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }
version=$("$prefix/bin/quillmark-cli" --version) || { echo "no runnable $prefix/bin/quillmark-cli"; exit 1; }
[ "$version" = "$("$prefix/bin/quillmark-cli" info --version)" ] || { echo "info --version differs from --version"; exit 1; }
cmp -s "$prefix/share/man/man1/quillmark-cli.1" "$source/docs/quillmark-cli.1" ||
  { echo "no manual page in $prefix/share/man/man1"; exit 1; }
echo "installed: $version"
