#!/bin/bash
# Builds the benchmarks (native, optimised) and runs each; every benchmark prints its own
# ratio against the reference tool measured in the same run.
set -u
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh" test || exit 1
cmake -S "$top" -B "$top/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 1
cmake --build "$top/build/bench" || exit 1
status=0
for b in "$top"/build/bench/tests/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || status=1
done
exit $status
