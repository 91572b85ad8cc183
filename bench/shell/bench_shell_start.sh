#!/usr/bin/env bash
# Start-up benchmark on a real X display (Xvfb): the time from the process
# start to the first painted shell window, greeting switched off by its
# setting (Begruessung=F), median of several runs.
#   bench/shell/bench_shell_start.sh [program] [runs]
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
program="${1:-$root/build/bin/lattisculpt}"
runs="${2:-7}"
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "needs $tool (scripts/setup.sh)"; exit 1; }
done

display=""
for n in $(seq 141 190); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
home="$(mktemp -d)"
trap 'kill $xvfb 2>/dev/null; rm -rf "$home"' EXIT
export DISPLAY="$display"
for _ in $(seq 1 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

ini="$home/.local/share/lattisculpt/lattisculpt.ini"
times=()
for run in $(seq 0 "$runs"); do
  mkdir -p "$(dirname "$ini")"
  # The first run creates the data folder and the INI file; it is not counted.
  if [[ -f "$ini" ]] && ! grep -q '^Begruessung=F' "$ini"; then
    printf '\n[Config]\nBegruessung=F\nEndeNachfrage=F\nProtoSichern=F\n' >>"$ini"
  fi
  start=$(date +%s%N)
  env -i PATH="$PATH" DISPLAY="$display" HOME="$home" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb \
    "$program" >/dev/null 2>&1 &
  app=$!
  painted=""
  deadline=$((start + 20000000000))
  while [[ -z "$painted" && $(date +%s%N) -lt $deadline ]]; do
    window="$(xdotool search --onlyvisible --name '^Lattisculpt 5.14$' 2>/dev/null | head -1)"
    if [[ -n "$window" ]]; then
      # Painted: the window's picture is no longer one plain colour.
      n=$(import -window "$window" png:- 2>/dev/null |
        convert - -colors 16 -unique-colors -format '%w' info: 2>/dev/null || echo 0)
      [[ "${n:-0}" -gt 4 ]] && painted=$(date +%s%N)
    fi
    kill -0 "$app" 2>/dev/null || break
  done
  [[ -n "$painted" && $run -gt 0 ]] && times+=($(((painted - start) / 1000000)))
  [[ -n "${window:-}" ]] && python3 "$root/testing/wm_close.py" "$window" 2>/dev/null
  for _ in $(seq 1 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill "$app" 2>/dev/null
  wait "$app" 2>/dev/null
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "runs (ms): ${times[*]}"
echo "median: ${sorted[$((${#sorted[@]} / 2))]} ms (limit 1000 ms)"
