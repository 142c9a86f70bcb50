#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite with no display needed.
#   scripts/test.sh              the suite in build/
#   scripts/test.sh --sanitize   the suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#                                in build-sanitize/
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
export QT_QPA_PLATFORM=offscreen

if [ "${1:-}" = "--sanitize" ]; then
  "$here/scripts/setup.sh" --packages-only
  cmake -S "$here" -B "$here/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRISVANE_SANITIZE=ON >/dev/null
  cmake --build "$here/build-sanitize" -j2
  # Leaks are reported by the tests' own programs; the metafile library's known per-font leak
  # in the renderer process is suppressed.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
  export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  cd "$here/build-sanitize"
  exec ctest -j2 --output-on-failure --timeout 1200
fi

"$here/scripts/setup.sh"
cd "$here/build"
ctest -j2 --output-on-failure --timeout 600
