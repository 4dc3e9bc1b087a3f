#!/bin/sh
# cmake --install of the native build into a fresh prefix: quillmark-cli in bin/ runs from there.
# Usage: install_test.sh CMAKE BUILD_DIR PREFIX
cmake=$1 build=$2 prefix=$3
rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }
version=$("$prefix/bin/quillmark-cli" --version) || { echo "no runnable $prefix/bin/quillmark-cli"; exit 1; }
[ "$version" = "$("$prefix/bin/quillmark-cli" info --version)" ] || { echo "info --version differs from --version"; exit 1; }
echo "installed: $version"
