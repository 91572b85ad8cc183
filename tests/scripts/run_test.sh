#!/usr/bin/env bash
# scripts/run.sh: without a display it says how to run the program and stops
# before anything is set up or built; with one it builds and starts the
# program with the arguments given.
set -uo pipefail
script="$1"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/build/bin"
cp "$script" "$tree/scripts/run.sh"
# The stand-ins: set-up and build note that they ran; the program its
# arguments.
printf '#!/usr/bin/env bash\ntouch "%s/built"\n' "$tree" >"$tree/scripts/build.sh"
printf '#!/usr/bin/env bash\necho "started $*"\n' >"$tree/build/bin/lattisculpt"
chmod +x "$tree/build/bin/lattisculpt"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# No display.
out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM bash "$tree/scripts/run.sh" a 2>&1)"
rc=$?
[[ $rc -eq 1 ]] || fail "without a display: exit code $rc, expected 1"
[[ "$out" == *"no display"*"xvfb-run -a scripts/run.sh"* ]] || fail "without a display: said '$out'"
[[ ! -e "$tree/built" ]] || fail "without a display: set-up and build ran"
[[ "$out" != *started* ]] || fail "without a display: the program was started"

# Each way of having a display builds and starts.
for display in DISPLAY=:99 WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=vnc; do
    rm -f "$tree/built"
    out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$display" \
        bash "$tree/scripts/run.sh" one "two words" 2>&1)"
    rc=$?
    [[ $rc -eq 0 ]] || fail "$display: exit code $rc"
    [[ -e "$tree/built" ]] || fail "$display: not built"
    [[ "$out" == "started one two words" ]] || fail "$display: said '$out'"
done
[[ $failed -eq 0 ]] && echo "run.sh: all checks passed"
exit $failed
