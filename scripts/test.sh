#!/usr/bin/env bash
# Sets up the machine, checks the layout of the C++ files first
# (scripts/check_format.sh: the list of files to mend and the command that
# mends them), then builds and runs every test through CTest. It then builds the
# project again with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ and runs the whole suite there, where any report fails its test
# (LSX_ASAN=0 leaves this second stage out, e.g. for a quick local run).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/check_format.sh"
bash "$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)" "$@"

if [[ "${LSX_ASAN:-1}" != 0 ]]; then
  # Test discovery runs the programs while building, so the options hold
  # for the build too.
  export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
  export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  # A Debug build: optimised code generation around the sanitizers' checks
  # moves the last bits of some floating-point results, which the golden
  # files of the grid tests would report as differences.
  cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DLSX_SANITIZE=ON -DLSX_BENCH=OFF >/dev/null
  cmake --build "$root/build-asan" -j "$(nproc)"
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$(nproc)" "$@"
fi
