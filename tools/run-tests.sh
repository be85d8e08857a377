#!/usr/bin/env bash
# Runs every test: C++ (CTest), interface unit tests (Vitest), end-to-end
# tests in headless Chromium, and the real window under Xvfb.
set -uo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
root=$(pwd)
failed=()

echo "== C++ tests"
(cd "$build" && ctest --output-on-failure -j2) || failed+=("C++")

echo "== Interface unit tests"
(cd ui && npx vitest run) || failed+=("interface")

echo "== End-to-end tests"
LOMARU_BIN="$root/$build/lomaru" node --test --test-concurrency=1 tests/e2e/ || failed+=("end-to-end")

echo "== Window smoke test"
LOMARU_BIN="$root/$build/lomaru" tests/window/smoke.sh || failed+=("window")

if ((${#failed[@]})); then
  echo "Failed: ${failed[*]}"
  exit 1
fi
echo "All test suites passed."
