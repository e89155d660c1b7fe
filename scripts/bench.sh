#!/usr/bin/env bash
# Runs every benchmark program built into BUILD/bin (names bench_*).
set -euo pipefail
build=${1:-build}
found=0
for b in "$build"/bin/bench_*; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b"
done
[ $found -eq 1 ] || echo "no benchmarks built"
