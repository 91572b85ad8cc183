# Sourced by the tests on a real X display. start_xvfb STATE LOG starts a
# private Xvfb server, sets xvfb (its process) and display, exports DISPLAY
# and waits until the server answers; where none can be started it says so
# and exits 77 (skipped). The server takes a free display number itself and
# writes it to descriptor 3 (kept in STATE/display), so two runs side by
# side never pick the same one. It waits up to half a minute for each step
# (a loaded machine, such as a sanitizer run of the whole suite, starts it
# slowly). Needs xdotool.
start_xvfb() {
  local state="$1" log="$2"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$state/display" >"$log" 2>&1 &
  xvfb=$!
  local deadline=$((SECONDS + 30))
  while ((SECONDS < deadline)); do
    [[ -s "$state/display" ]] && break
    sleep 0.1
  done
  display=":$(head -1 "$state/display" 2>/dev/null)"
  if [[ "$display" != ":" ]]; then
    deadline=$((SECONDS + 30))
    while ((SECONDS < deadline)); do
      DISPLAY="$display" xdotool getdisplaygeometry >/dev/null 2>&1 && break
      sleep 0.1
    done
  fi
  if [[ "$display" == ":" ]] || ! DISPLAY="$display" xdotool getdisplaygeometry >/dev/null 2>&1; then
    echo "SKIP: Xvfb could not be started ($(tail -1 "$log"))"
    exit 77
  fi
  export DISPLAY="$display"
}
