#!/usr/bin/env bash
# Window start-up and idle memory under Xvfb: lomaru beside a bare WebKitGTK
# window showing a static page (the floor).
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

measure() {  # measure NAME COMMAND...
  local name=$1; shift
  local times=() mem=""
  for i in $(seq "$runs"); do
    local data; data=$(mktemp -d)
    local out; out=$(mktemp)
    local start; start=$(now_ms)
    DISPLAY=$display GDK_BACKEND=x11 LOMARU_TRACE_STARTUP=1 LOMARU_URL_OPENER=true "$@" ${data:+--data-dir "$data"} >"$out" 2>/dev/null &
    local pid=$!
    for _ in $(seq 200); do grep -q 'startup-trace: loaded' "$out" && break; sleep 0.02; done
    local loaded; loaded=$(awk '/startup-trace: loaded/ {print $3}' "$out")
    times+=("$(echo "$loaded - $start" | bc)")
    if [ "$i" -eq "$runs" ]; then sleep 5; mem=$(memory_mb "$pid"); fi
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
    rm -rf "$data" "$out"
  done
  local sorted; sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  local median; median=$(echo "$sorted" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  echo "$name: start to loaded page median ${median} ms over $runs runs (all: $(echo $sorted | tr '\n' ' ')); idle memory ${mem} MB PSS"
}

measure "window (lomaru)" "$lomaru"
measure "bare WebKitGTK window" "$floor"
