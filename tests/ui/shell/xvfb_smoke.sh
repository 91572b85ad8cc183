#!/usr/bin/env bash
# Starts the built program on a private Xvfb display in a fresh HOME, waits
# for the shell window by its title, takes its pictures during and after the
# greeting and checks that the greeting, the menu bar and the data window are
# drawn, then sends the window manager's close request and expects the exit
# question.
# Exit code 77: skipped (no X server can be started here).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../start_xvfb.sh"
program="${LSX_PROGRAM:?}"
# Each run works in a folder of its own below the pictures' folder, so that
# two runs side by side (two test runs of one build) never read each other's
# files; the last run's pictures stay there to be looked at.
base="${LSX_SMOKE_DIR:-/tmp/lsx-smoke}"
mkdir -p "$base"
out="$(mktemp -d "$base/run.XXXXXX")"

for tool in Xvfb xdotool import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (scripts/setup.sh installs it); no X server check possible"
    exit 77
  fi
done

home="$(mktemp -d)"
cleanup() {
  [[ -n "${watcher:-}" ]] && kill "$watcher" 2>/dev/null
  [[ -n "${app:-}" ]] && kill "$app" 2>/dev/null
  [[ -n "${xvfb:-}" ]] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$home"
  # The newest run's folder stays; the ones before it go.
  find "$base" -mindepth 1 -maxdepth 1 -name 'run.*' ! -newer "$out" ! -path "$out" \
    -mmin +1 -exec rm -rf {} + 2>/dev/null
}
trap cleanup EXIT

start_xvfb "$home" "$out/xvfb.log"

fail() { echo "FAIL: $*"; exit 1; }

# The system's interpreter for the helpers: a version manager's shim in
# front of it costs seconds on a busy machine.
python=/usr/bin/python3
[[ -x "$python" ]] || python=python3

# The greeting (4 s by default) is watched by one process that finds the
# window and takes its pictures the moment the greeting is up and the moment
# it is gone; the greeting's picture is checked while it is still on screen.
# It is started first and has the display before the program starts.
title="Lattisculpt 5.14"
rm -f "$out/greeting-window.png" "$out/window.png"
: >"$out/watch.log"
"$python" "$(dirname "$0")/x_watch.py" "$title" "$out" 60 >"$out/watch.log" 2>&1 &
watcher=$!
watched() { kill -0 "$watcher" 2>/dev/null; }
until grep -q '^ready' "$out/watch.log"; do
  watched || fail "the window watcher did not start: $(cat "$out/watch.log")"
  sleep 0.05
done

# A fresh environment; the sanitizers' options of a sanitizer run pass through.
env -i PATH="$PATH" DISPLAY="$display" HOME="$home" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
  QT_QPA_PLATFORM=xcb ASAN_OPTIONS="${ASAN_OPTIONS:-}" LSAN_OPTIONS="${LSAN_OPTIONS:-}" \
  UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" "$program" >"$out/program.log" 2>&1 &
app=$!

window=""
while [[ -z "$window" ]]; do
  window="$(awk '/^window /{print $2}' "$out/watch.log")"
  [[ -n "$window" ]] && break
  kill -0 "$app" 2>/dev/null || fail "the program ended before its window appeared: $(cat "$out/program.log")"
  watched || fail "$(cat "$out/watch.log")"
  sleep 0.1
done

read -r wx wy ww wh < <(xdotool getwindowgeometry --shell "$window" |
  awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}')
[[ "${ww:-0}" -gt 300 && "${wh:-0}" -gt 200 ]] || fail "window too small: ${ww}x${wh}"

colours() { convert "$1" -colors 256 -unique-colors -format '%w' info:; }

while [[ ! -f "$out/greeting-window.png" ]] && watched; do sleep 0.1; done
[[ -f "$out/greeting-window.png" ]] || fail "no greeting drawn: $(cat "$out/watch.log")"
# Greeting: a shaded canvas with lettering (many colours).
g=$(colours "$out/greeting-window.png")
[[ "$g" -gt 40 ]] || fail "greeting looks blank ($g colours)"
# Menu bar: the top strip holds its texts (the greeting's picture; later a
# hint popup of the first start may cover the window's top left corner).
convert "$out/greeting-window.png" -crop "${ww}x18+0+0" +repage "$out/band.png"
m=$(colours "$out/band.png")
[[ "$m" -gt 3 ]] || fail "no menu bar drawn ($m colours in the top strip)"

wait "$watcher" || fail "the greeting did not end: $(cat "$out/watch.log")"
watcher=""
greeting_ms="$(awk '/^greeting /{print $2}' "$out/watch.log")"
# Whole window: not blank, not black.
read -r s mean < <(convert "$out/window.png" -colorspace Gray \
  -format '%[fx:standard_deviation] %[fx:mean]\n' info:)
awk -v s="$s" 'BEGIN{exit !(s > 0.05)}' || fail "the window looks blank (deviation $s)"
awk -v m="$mean" 'BEGIN{exit !(m > 0.15)}' || fail "the window looks black (mean $mean)"
# Data window: its green background in the middle of the window.
green=$(convert "$out/window.png" -crop "$((ww / 2))x$((wh / 2))+$((ww / 4))+$((wh / 4))" +repage \
  -format '%[fx:mean.g - mean.r]' info:)
awk -v d="$green" 'BEGIN{exit !(d > 0.03)}' || fail "no data window drawn (green excess $green)"

# The window manager's close request: the exit question appears.
"$python" "$(dirname "$0")/wm_close.py" "$window" || fail "could not send the close request"
question=""
for _ in $(seq 1 50); do
  question="$(xdotool search --name "^Lattisculpt\$" 2>/dev/null | head -1)"
  [[ -n "$question" ]] && break
  sleep 0.1
done
import -window root "$out/question.png" 2>/dev/null
[[ -n "$question" ]] || fail "no exit question after the close request"
kill -0 "$app" 2>/dev/null || fail "the program ended without asking"
# Answer Yes: the program ends and writes its settings.
xdotool windowfocus --sync "$question" 2>/dev/null || xdotool windowfocus "$question" 2>/dev/null
xdotool key Return
for _ in $(seq 1 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then fail "the program did not end after Yes"; fi
wait "$app"
code=$?
app=""
# In the sanitizer build the leak check runs at the program's end; on a
# heavily loaded machine its own tracer has been seen to crash ("Tracer
# caught signal 11"), which says nothing about the program. That failure of
# the tool (not a leak it found) gets one more run.
if [[ $code -ne 0 && -z "${LSX_SMOKE_RETRIED:-}" ]] &&
  grep -q 'LeakSanitizer has encountered a fatal error' "$out/program.log"; then
  echo "the leak checker itself failed ($(grep -m1 'Tracer caught' "$out/program.log")); running once more"
  cleanup
  trap - EXIT
  LSX_SMOKE_RETRIED=1 exec bash "${BASH_SOURCE[0]}"
fi
[[ $code -eq 0 ]] || fail "the program ended with code $code: $(tail -5 "$out/program.log")"
grep -q '^\[Config\]' "$home/.local/share/lattisculpt/lattisculpt.ini" || fail "no [Config] written at exit"
echo "PASS: greeting (seen for ${greeting_ms} ms), menu bar, data window and exit question on screen ($out)"
