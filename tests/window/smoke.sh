#!/usr/bin/env bash
# Smoke test of the real window under Xvfb: it opens at the inner size
# 1280x832, shows the start document from the embedded store, and a
# screenshot of it is not blank.
set -euo pipefail
bin=${LOMARU_BIN:-build/lomaru}
out=${SCREENSHOT_DIR:-build/screenshots}
mkdir -p "$out"
work=$(mktemp -d)
display=":$((90 + RANDOM % 100))"
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done

DISPLAY=$display GDK_BACKEND=x11 LOMARU_URL_OPENER=true LOMARU_TRACE_STARTUP=1 "$bin" --data-dir "$work/data" >"$work/log" 2>&1 &
app=$!

# Wait for the window, then for the page to paint.
id=""
for _ in $(seq 100); do
  id=$(xwininfo -display "$display" -root -tree 2>/dev/null | awk '/"Lomaru": \(/ {print $1; exit}')
  [ -n "$id" ] && break
  sleep 0.1
done
if [ -z "$id" ]; then
  echo "window smoke: no window appeared"; cat "$work/log"; exit 1
fi
sleep 3
kill -0 "$app" || { echo "window smoke: the program ended"; cat "$work/log"; exit 1; }

geometry=$(xwininfo -display "$display" -id "$id")
width=$(awk '/Width:/ {print $2}' <<<"$geometry")
height=$(awk '/Height:/ {print $2}' <<<"$geometry")
shot="$out/window.png"
x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$geometry")
y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$geometry")
import -display "$display" -window root -crop "${width}x${height}+${x}+${y}" +repage "$shot"
deviation=$(convert "$shot" -format '%[fx:standard_deviation]' info:)
# The web view's own size, as the window reports it once the page has loaded.
page_size=$(awk '/startup-trace: page/ {print $3}' "$work/log")
page_width=${page_size%x*}
page_height=${page_size#*x}

echo "window smoke: window ${width}x${height}, page ${page_width}x${page_height}, screenshot deviation ${deviation}"
fail=0
[ "${page_width:-0}" -eq 1280 ] || { echo "window smoke: page width $page_width, expected 1280"; fail=1; }
[ "${page_height:-0}" -eq 832 ] || { echo "window smoke: page height $page_height, expected 832"; fail=1; }
awk -v d="$deviation" 'BEGIN { exit !(d > 0.01) }' || { echo "window smoke: the screenshot is blank"; fail=1; }
if ((fail)); then cat "$work/log"; exit 1; fi
echo "window smoke: passed"
