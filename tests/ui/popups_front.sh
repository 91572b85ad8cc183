#!/usr/bin/env bash
# Runs the popup probe (ui_popups_front_probe) on a private Xvfb display
# under the openbox window manager in a fresh HOME: the message popups come
# in front on every message, also after a click into the main window, and
# never take the focus; shown anew near a box, they stand where the stack
# puts them.
# Exit code 77: skipped (no X server or window manager can be started here).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/start_xvfb.sh"
probe="${LSX_PROBE:?}"
progdata="${LSX_PROGDATA:?}"

for tool in Xvfb openbox xdotool xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed; no check of the stacking order possible"
    exit 77
  fi
done

home="$(mktemp -d)"
cleanup() {
  [[ -n "${wm:-}" ]] && kill "$wm" 2>/dev/null
  [[ -n "${xvfb:-}" ]] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT

start_xvfb "$home" "$home/xvfb.log"

env -i PATH="$PATH" DISPLAY="$display" HOME="$home" openbox >"$home/openbox.log" 2>&1 &
wm=$!
# The window manager is up once it names its check window on the root (up
# to half a minute: a loaded machine starts it slowly); the property's name
# is an underscore, then NET_SUPPORTING_WM_CHECK.
check="_NET""_SUPPORTING_WM_CHECK"
deadline=$((SECONDS + 30))
while ((SECONDS < deadline)); do
  xprop -root "$check" 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
if ! xprop -root "$check" 2>/dev/null | grep -q 'window id'; then
  echo "SKIP: openbox could not be started ($(tail -1 "$home/openbox.log"))"
  exit 77
fi

env -i PATH="$PATH" DISPLAY="$display" HOME="$home" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
  QT_QPA_PLATFORM=xcb ASAN_OPTIONS="${ASAN_OPTIONS:-}" LSAN_OPTIONS="${LSAN_OPTIONS:-}" \
  UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" "$probe" "$progdata"
code=$?
[[ $code -eq 2 ]] && echo "FAIL: the probe could not run its steps (see above)"
exit $code
