#!/usr/bin/env bash
# Window start-up and idle memory under Xvfb: lomaru beside a bare WebKitGTK
# window showing a static page (the floor). Start-up is counted from the
# process start to the page's load event, to its first paint (the start
# document's splash) and, for lomaru, to its first screen (the splash leaves).
#   window_startup.sh LOMARU FLOOR [RUNS]
set -euo pipefail
lomaru=$1 floor=$2 runs=${3:-5}
display=":$((200 + RANDOM % 50))"
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done

now_ms() { python3 -c 'import time; print(f"{time.clock_gettime(time.CLOCK_MONOTONIC)*1e3:.3f}")'; }

# PSS in MB summed over a process and its descendants.
memory_mb() {
  local pids total=0
  pids=$(pstree -p -T "$1" | grep -o '([0-9]*)' | tr -d '()')
  for p in $pids; do
    kb=$(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null || echo 0)
    total=$((total + ${kb:-0}))
  done
  echo "scale=1; $total / 1024" | bc
}

# The page's first paint and (lomaru) first screen from the page-timings line,
# on the monotonic clock: "FIRST_PAINT FIRST_SCREEN", "-" where absent.
page_steps() {
  python3 - "$1" <<'PY'
import json, sys
fcp = screen = "-"
for line in open(sys.argv[1]):
    parts = line.split(" ", 3)
    if parts[:2] != ["startup-trace:", "page-timings"]: continue
    offset, page = float(parts[2]), json.loads(parts[3])
    for kind, name, start, *_ in page["entries"]:
        if name == "first-contentful-paint": fcp = f"{page['origin'] + offset + start:.3f}"
        if name == "lomaru-first-screen": screen = f"{page['origin'] + offset + start:.3f}"
print(fcp, screen)
PY
}

median() { sort -n | awk '{a[NR]=$1} END {if (NR) print a[int((NR+1)/2)]; else print "-"}'; }

# One start of PROGRAM; appends "loaded paint screen" (ms from the process
# start, "-" where absent) to FILE, or with MEMORY set waits 5 s and appends
# the idle memory instead. The memory run reads no page timings: that would
# start a script engine in the floor's page, which has none of its own.
run_once() {  # run_once FILE PROGRAM [MEMORY]
  local file=$1 program=$2 memory=${3:-}
  local data; data=$(mktemp -d)
  local out; out=$(mktemp)
  local page_trace=LOMARU_TRACE_PAGE=1; [ -n "$memory" ] && page_trace=LOMARU_BENCH_RUN=memory
  local start; start=$(now_ms)
  env DISPLAY=$display GDK_BACKEND=x11 LOMARU_TRACE_STARTUP=1 "$page_trace" LOMARU_URL_OPENER=true "$program" --data-dir "$data" >"$out" 2>/dev/null &
  local pid=$!
  for _ in $(seq 200); do grep -q 'startup-trace: loaded' "$out" && break; sleep 0.02; done
  if [ -z "$memory" ]; then
    local loaded; loaded=$(awk '/startup-trace: loaded/ {print $3}' "$out")
    # The page reports its timings 1.5 s after the load.
    for _ in $(seq 200); do grep -q 'startup-trace: page-timings' "$out" && break; sleep 0.02; done
    local paint screen; read -r paint screen < <(page_steps "$out")
    local since=(); for t in "$loaded" "$paint" "$screen"; do
      if [ "$t" = "-" ] || [ -z "$t" ]; then since+=("-"); else since+=("$(echo "$t - $start" | bc)"); fi
    done
    echo "${since[*]}" >>"$file"
  else
    sleep 5; echo "memory $(memory_mb "$pid")" >>"$file"
  fi
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
  rm -rf "$data" "$out"
}

report() {  # report NAME FILE
  local name=$1 file=$2
  column() { awk -v c="$1" '$1 != "memory" && $c != "-" {print $c}' "$file" | median; }
  local all; all=$(awk '$1 != "memory" {print $1}' "$file" | sort -n | tr '\n' ' ')
  echo "$name: start to loaded page median $(column 1) ms over $runs runs (all: ${all}); first paint median $(column 2) ms; first screen median $(column 3) ms; idle memory $(awk '$1 == "memory" {print $2}' "$file") MB PSS"
}

# The two programs take turns, so a change in the machine's load falls on both.
results=$(mktemp -d)
for _ in $(seq "$runs"); do
  run_once "$results/lomaru" "$lomaru"
  run_once "$results/floor" "$floor"
done
run_once "$results/lomaru" "$lomaru" memory
run_once "$results/floor" "$floor" memory
report "window (lomaru)" "$results/lomaru"
report "bare WebKitGTK window" "$results/floor"
rm -rf "$results"
