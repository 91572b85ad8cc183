#!/usr/bin/env bash
# Sets up, builds and starts Lattisculpt.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh"
exec "$root/build/bin/lattisculpt" "$@"
