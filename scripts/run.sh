#!/usr/bin/env bash
# Sets up, builds and starts Lattisculpt.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Without a display Qt would abort at start; say how to run it instead, before
# anything is set up or built.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset); run it under a virtual display with 'xvfb-run -a scripts/run.sh', or as a VNC server with 'QT_QPA_PLATFORM=vnc scripts/run.sh' and a VNC viewer on port 5900." >&2
    exit 1
fi
bash "$root/scripts/build.sh"
exec "$root/build/bin/lattisculpt" "$@"
