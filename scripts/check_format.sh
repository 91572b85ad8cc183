#!/usr/bin/env bash
# Checks that every C++ file in the repository keeps the house layout of
# .clang-format. Lists the files that do not and the command that mends
# them, and exits non-zero then. Needs clang-format 14, the version
# scripts/setup.sh installs (another version may lay some lines out
# otherwise).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

formatter=""
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null; then
    formatter="$candidate"
    break
  fi
done
if [[ -z "$formatter" ]]; then
  echo "check_format: clang-format not found (scripts/setup.sh installs it)" >&2
  exit 1
fi

# Every finding starts with "file:line:column: warning:"; the files named
# are the ones to mend. A file the formatter cannot read fails too.
report="$(git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc' |
  xargs -0 -n 40 -P "$(nproc)" "$formatter" --dry-run 2>&1)" || {
  echo "check_format: $formatter failed:" >&2
  echo "$report" >&2
  exit 1
}
mapfile -t unformatted < <(printf '%s\n' "$report" |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: .*/\1/p' | sort -u)

if ((${#unformatted[@]})); then
  echo "check_format: these files differ from the layout in .clang-format:" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  echo "Mend them with:" >&2
  echo "  $formatter -i ${unformatted[*]}" >&2
  exit 1
fi
echo "check_format: every C++ file keeps the house layout"
