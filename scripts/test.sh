#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite with no display needed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen
cd "$here/build"
ctest -j2 --output-on-failure --timeout 600
