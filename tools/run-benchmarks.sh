#!/usr/bin/env bash
# Runs the benchmarks and prints their figures.
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
echo "== executable: $(stat -c %s "$build/lomaru" | awk '{printf "%.1f MB", $1 / 1048576}'), asset pack $(stat -c %s "$build/assets.pack" | awk '{printf "%.1f MB", $1 / 1048576}')"
for b in "$build"/bench/*_bench; do
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2 2>/dev/null
done
for s in "$build"/bench/thai_*_score; do
  echo "== $(basename "$s")"
  "$s"
done
echo "== serve mode in Chromium"
LOMARU_BIN="$PWD/$build/lomaru" node bench/serve_bench.mjs 5
if [ -x "$build/bench/window_floor" ]; then
  echo "== window under Xvfb"
  bench/window_startup.sh "$build/lomaru" "$build/bench/window_floor" 5
fi
