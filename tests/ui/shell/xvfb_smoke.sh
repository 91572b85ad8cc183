#!/usr/bin/env bash
# Starts the built program on a private Xvfb display in a fresh HOME, waits
# for the shell window by its title, takes a screenshot and checks that the
# greeting, the menu bar and the data window are drawn, then sends the window
# manager's close request and expects the exit question.
# Exit code 77: skipped (no X server can be started here).
set -uo pipefail
program="${LSX_PROGRAM:?}"
out="${LSX_SMOKE_DIR:-/tmp/lsx-smoke}"
mkdir -p "$out"

for tool in Xvfb xdotool import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (scripts/setup.sh installs it); no X server check possible"
    exit 77
  fi
done

home="$(mktemp -d)"
cleanup() {
  [[ -n "${app:-}" ]] && kill "$app" 2>/dev/null
  [[ -n "${xvfb:-}" ]] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT

# A free display number.
display=""
for n in $(seq 90 140); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=":$n"; break; fi
done
if [[ -z "$display" ]]; then echo "SKIP: no free X display number"; exit 77; fi
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 1 50); do
  DISPLAY="$display" xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
if ! DISPLAY="$display" xdotool getdisplaygeometry >/dev/null 2>&1; then
  echo "SKIP: Xvfb could not be started ($(tail -1 "$out/xvfb.log"))"
  exit 77
fi
export DISPLAY="$display"

fail() { echo "FAIL: $*"; exit 1; }

# A fresh environment; the sanitizers' options of a sanitizer run pass through.
env -i PATH="$PATH" DISPLAY="$display" HOME="$home" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
  QT_QPA_PLATFORM=xcb ASAN_OPTIONS="${ASAN_OPTIONS:-}" LSAN_OPTIONS="${LSAN_OPTIONS:-}" \
  UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" "$program" >"$out/program.log" 2>&1 &
app=$!

title="Lattisculpt 5.14"
window=""
for _ in $(seq 1 200); do
  window="$(xdotool search --name "^${title}\$" 2>/dev/null | head -1)"
  [[ -n "$window" ]] && break
  kill -0 "$app" 2>/dev/null || fail "the program ended before its window appeared: $(cat "$out/program.log")"
  sleep 0.1
done
[[ -n "$window" ]] || fail "no window titled '$title' appeared"

read -r wx wy ww wh < <(xdotool getwindowgeometry --shell "$window" |
  awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2} END{print x, y, w, h}')
[[ "${ww:-0}" -gt 300 && "${wh:-0}" -gt 200 ]] || fail "window too small: ${ww}x${wh}"

colours() { convert "$1" -colors 256 -unique-colors -format '%w' info:; }
# The window's picture out of a screenshot of the whole screen.
shot() {
  import -window root "$out/$1.png" || fail "no screenshot"
  convert "$out/$1.png" -crop "${ww}x${wh}+${wx}+${wy}" +repage "$out/$2.png"
}

# The greeting (4 s by default) shades the canvas down to near black at its
# lower right corner, where the data window that follows it is light: the
# pictures are taken as soon as the greeting is up and as soon as it is gone,
# and the greeting's picture is checked while it is still on screen.
probe() { python3 "$(dirname "$0")/x_wait.py" "$window" -60 -60 40 25 "$1" 30; }
probe dark || fail "no greeting drawn"
greeted=$(date +%s%N)
shot greeting greeting-window
# Greeting: a shaded canvas with lettering (many colours).
g=$(colours "$out/greeting-window.png")
[[ "$g" -gt 40 ]] || fail "greeting looks blank ($g colours)"
# Menu bar: the top strip holds its texts (the greeting's picture; later a
# hint popup of the first start may cover the window's top left corner).
convert "$out/greeting-window.png" -crop "${ww}x18+0+0" +repage "$out/band.png"
m=$(colours "$out/band.png")
[[ "$m" -gt 3 ]] || fail "no menu bar drawn ($m colours in the top strip)"

probe light || fail "the greeting did not end"
greeting_ms=$((($(date +%s%N) - greeted) / 1000000))
shot shell window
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
python3 "$(dirname "$0")/../../../testing/wm_close.py" "$window" || fail "could not send the close request"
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
[[ $code -eq 0 ]] || fail "the program ended with code $code: $(tail -5 "$out/program.log")"
grep -q '^\[Config\]' "$home/.local/share/lattisculpt/lattisculpt.ini" || fail "no [Config] written at exit"
echo "PASS: greeting (seen for ${greeting_ms} ms), menu bar, data window and exit question on screen ($out)"
