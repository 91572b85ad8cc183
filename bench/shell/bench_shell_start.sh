#!/usr/bin/env bash
# Start-up benchmark on a real X display (Xvfb): the time from the process
# start to the first painted shell window, greeting switched off by its
# setting (Begruessung=F), median of several runs. The program measures it
# itself (LSX_EXIT_AT_FIRST_PAINT): no screenshot is taken.
#   bench/shell/bench_shell_start.sh [program] [runs]
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
program="${1:-$root/build/bin/lattisculpt}"
runs="${2:-7}"
for tool in Xvfb xdotool timeout; do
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
  # The program times itself: it says how long after its process start its
  # first picture was painted and handed to the display, and ends there.
  line="$(env -i PATH="$PATH" DISPLAY="$display" HOME="$home" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb \
    LSX_EXIT_AT_FIRST_PAINT=1 timeout 30 "$program" 2>/dev/null | grep -m1 '^first paint after')"
  ms="$(awk '{print $4}' <<<"$line")"
  if [[ -z "$ms" ]]; then
    echo "run $run: no first paint reported"
    continue
  fi
  [[ $run -gt 0 ]] && times+=("$ms")
done
[[ ${#times[@]} -gt 0 ]] || { echo "no run reported its first paint"; exit 1; }
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "runs (ms): ${times[*]}"
echo "median: ${sorted[$((${#sorted[@]} / 2))]} ms (limit 1000 ms)"
