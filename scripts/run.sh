#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat <<MSG
Built, but there is no display to open the window on.
Use the command-line program instead, for example:
  $here/build/src/brisvane-cli info photo.jpg
  $here/build/src/brisvane-cli convert -o out -f png photos/
Or start the window on a virtual display: xvfb-run $here/build/src/brisvane
MSG
  exit 0
fi
exec "$here/build/src/brisvane" "$@"
