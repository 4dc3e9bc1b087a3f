#!/bin/bash
# Runs every test: the native unit tests (plain and under ASan/UBSan), each fuzz target for a
# bounded time, and the Windows tests under Wine in the build folder's own prefix and session.
# Environment: QM_FUZZ_SECONDS (default 60) per fuzz target; QM_JOBS (default: processors).
set -u
top="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${QM_JOBS:-$(nproc)}"
fuzz_seconds="${QM_FUZZ_SECONDS:-60}"
failed=()

"$top/scripts/install-deps.sh" test || exit 1

step() { echo; echo "== $*"; }
configure() {  # configure BUILD_DIR [cmake options...]
  local dir="$1"; shift
  cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
}

step "Native build and tests"
if configure "$top/build/native" && cmake --build "$top/build/native" -j "$jobs"; then
  ctest --test-dir "$top/build/native" -j "$jobs" --output-on-failure || failed+=(native)
else
  failed+=(native-build)
fi

step "Native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
if configure "$top/build/asan" -DQM_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug && cmake --build "$top/build/asan" -j "$jobs"; then
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$top/build/asan" -j "$jobs" --output-on-failure || failed+=(asan)
else
  failed+=(asan-build)
fi

if command -v clang++ >/dev/null; then
  step "Fuzz targets, ${fuzz_seconds} s each, under ASan and UBSan"
  if configure "$top/build/fuzz" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQM_FUZZ=ON -DQM_SANITIZE=ON \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build "$top/build/fuzz" -j "$jobs"; then
    for target in "$top"/build/fuzz/tests/fuzz/fuzz_*; do
      [ -x "$target" ] || continue
      name="$(basename "$target")"
      corpus="$top/build/fuzz/corpus/$name"
      mkdir -p "$corpus"
      seeds=()
      [ -d "$top/tests/fuzz/seeds/${name#fuzz_}" ] && seeds+=("$top/tests/fuzz/seeds/${name#fuzz_}")
      if [ -d "$top/../shared/corpus" ]; then
        seeds+=("$top/../shared/corpus")  # real photographs, read only
      elif [ -d "$top/build/fuzz/stand-in-corpus" ]; then
        seeds+=("$top/build/fuzz/stand-in-corpus")  # made by the build without them
      fi
      echo "-- $name"
      "$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
        -print_final_stats=0 -artifact_prefix="$top/build/fuzz/$name-" "$corpus" "${seeds[@]}" >"$top/build/fuzz/$name.log" 2>&1 || { tail -40 "$top/build/fuzz/$name.log"; failed+=("$name"); }
    done
    rm -rf "$top/build/fuzz/fuzz-scratch"  # what a target that stopped on a finding left of its scratch files
  else
    failed+=(fuzz-build)
  fi
fi

step "Windows build and tests under Wine"
win="$top/build/win"
if configure "$win" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-i686.cmake" && cmake --build "$win" -j "$jobs"; then
  display="$("$top/scripts/wine-session.sh" start "$win")"
  trap '"$top/scripts/wine-session.sh" stop "$win"' EXIT
  DISPLAY="$display" WINEPREFIX="$win/wineprefix" \
    ctest --test-dir "$win" --output-on-failure || failed+=(wine)  # one at a time: windows share focus
  "$top/scripts/wine-session.sh" stop "$win"
  trap - EXIT
  echo "Screenshots for review: $win/screenshots"
else
  failed+=(windows-build)
fi

echo
if [ ${#failed[@]} -eq 0 ]; then
  echo "All tests passed."
  exit 0
fi
echo "Failed: ${failed[*]}"
exit 1
