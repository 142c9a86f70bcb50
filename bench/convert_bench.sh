#!/usr/bin/env bash
# Times a batch conversion of a folder of JPEG photos with brisvane-cli (one and two jobs) and,
# when installed, with ImageMagick, GraphicsMagick and libvips doing the same work.
# Usage: bench/convert_bench.sh [PHOTO_FOLDER] [FORMAT]   (FORMAT: png or jpg, default png)
# Reports wall time and peak memory per tool; nothing here is part of the test run.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cli="$here/build/src/brisvane-cli"
src="${1:-/usr/share/backgrounds}"
fmt="${2:-png}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mapfile -t photos < <(find "$src" -maxdepth 1 -type f \( -iname '*.jpg' -o -iname '*.jpeg' \) | sort)
[ ${#photos[@]} -gt 0 ] || { echo "no JPEG files in $src"; exit 1; }
mkdir -p "$work/in"
cp "${photos[@]}" "$work/in/"
bytes=$(du -sb "$work/in" | cut -f1)
echo "${#photos[@]} photos, $((bytes / 1024 / 1024)) MB, to $fmt"

measure() {  # name, command...
  local name="$1"; shift
  rm -rf "$work/out"; mkdir -p "$work/out"
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 || true
  read -r secs kb < "$work/time"
  printf '%-28s %8.2f s %8d MB peak\n' "$name" "$secs" "$((kb / 1024))"
}

measure "brisvane-cli --jobs 1" "$cli" convert -o "$work/out" -f "$fmt" --jobs 1 --quiet --flat "$work/in"
measure "brisvane-cli --jobs 2" "$cli" convert -o "$work/out" -f "$fmt" --jobs 2 --quiet --flat "$work/in"
im=$(command -v convert-im6.q16 || true)
if [ -n "$im" ]; then
  mogrify=$(command -v mogrify-im6.q16 || true)
  [ -n "$mogrify" ] && measure "ImageMagick mogrify" "$mogrify" -path "$work/out" -format "$fmt" "$work/in"/*
fi
if command -v gm >/dev/null; then
  measure "GraphicsMagick mogrify" gm mogrify -output-directory "$work/out" -format "$fmt" "$work/in"/*
fi
if command -v vips >/dev/null; then
  measure "libvips (one per file)" bash -c 'for f in "$1"/in/*; do b=$(basename "${f%.*}"); vips copy "$f" "$1/out/$b.'"$fmt"'"; done' _ "$work"
fi
