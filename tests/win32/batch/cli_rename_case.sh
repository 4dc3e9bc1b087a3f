#!/bin/sh
# quillmark-cli.exe rename under Wine, whose file names ignore letter case as those of Windows do:
# a change of case alone is no clash (the new name "exists" only as the file itself), and a new
# name that another file holds in another letter case is one, so that nothing is renamed.
# usage: cli_rename_case.sh BUILD_FOLDER
build=$1
dir="$build/test-scratch/cli_rename_case"
cli="$build/src/cli/quillmark-cli.exe"
rm -rf "$dir" && mkdir -p "$dir" || exit 1
fail() {
  echo "FAIL: $*"
  exit 1
}
names() { (cd "$dir" && LC_ALL=C ls | tr '\n' ' '); }

printf one >"$dir/IMG_1.JPG"
printf two >"$dir/IMG_2.JPG"
out=$("$build/wine-run.sh" "$cli" rename lower "Z:$dir/IMG_1.JPG" "Z:$dir/IMG_2.JPG" 2>&1) || fail "rename lower: $out"
[ "$(names)" = "IMG_1.jpg IMG_2.jpg " ] || fail "rename lower left $(names): $out"
[ "$(cat "$dir/IMG_1.jpg")" = one ] || fail "IMG_1.jpg lost its content"

rm -f "$dir"/*
printf a >"$dir/a.jpg"
printf other >"$dir/X_A.JPG"
out=$("$build/wine-run.sh" "$cli" rename prefix x_ "Z:$dir/a.jpg" 2>&1) && fail "a clash in another letter case succeeded: $out"
case "$out" in
*"is an existing file"*"no file was renamed"*) ;;
*) fail "the clash was not reported: $out" ;;
esac
[ "$(names)" = "X_A.JPG a.jpg " ] || fail "the clash left $(names)"
[ "$(cat "$dir/X_A.JPG")" = other ] || fail "X_A.JPG was replaced"
echo "the letter-case cases passed"
