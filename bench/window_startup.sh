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

measure() {  # measure NAME COMMAND...
  local name=$1; shift
  local times=() paints=() screens=() mem=""
  # The last run only measures memory: reading the page's timings would start
  # a script engine in the floor's page, which has none of its own.
  for i in $(seq $((runs + 1))); do
    local data; data=$(mktemp -d)
    local out; out=$(mktemp)
    local page_trace=1; [ "$i" -gt "$runs" ] && page_trace=
    local start; start=$(now_ms)
    env DISPLAY=$display GDK_BACKEND=x11 LOMARU_TRACE_STARTUP=1 ${page_trace:+LOMARU_TRACE_PAGE=1} LOMARU_URL_OPENER=true "$@" ${data:+--data-dir "$data"} >"$out" 2>/dev/null &
    local pid=$!
    for _ in $(seq 200); do grep -q 'startup-trace: loaded' "$out" && break; sleep 0.02; done
    if [ -n "$page_trace" ]; then
      local loaded; loaded=$(awk '/startup-trace: loaded/ {print $3}' "$out")
      times+=("$(echo "$loaded - $start" | bc)")
      # The page reports its timings 1.5 s after the load.
      for _ in $(seq 200); do grep -q 'startup-trace: page-timings' "$out" && break; sleep 0.02; done
      read -r paint screen < <(page_steps "$out")
      [ "$paint" != "-" ] && paints+=("$(echo "$paint - $start" | bc)")
      [ "$screen" != "-" ] && screens+=("$(echo "$screen - $start" | bc)")
    else
      sleep 5; mem=$(memory_mb "$pid")
    fi
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
    rm -rf "$data" "$out"
  done
  local sorted; sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  local paint_median screen_median
  paint_median=$(printf '%s\n' "${paints[@]}" | { grep . || true; } | median)
  screen_median=$(printf '%s\n' "${screens[@]}" | { grep . || true; } | median)
  echo "$name: start to loaded page median $(echo "$sorted" | median) ms over $runs runs (all: $(echo $sorted | tr '\n' ' ')); first paint median ${paint_median} ms; first screen median ${screen_median} ms; idle memory ${mem} MB PSS"
}

measure "window (lomaru)" "$lomaru"
measure "bare WebKitGTK window" "$floor"
