#!/usr/bin/env bash
# Measures brisvane-cli against libvips and ImageMagick on real camera photographs, side by side
# in one run, and prints one table of medians, ratios to libvips x2, peak memory and the quality
# of our resize. Never part of the test run.
#
# Usage: bench/compare.sh [--cli PATH] [--runs N] [--files N] [--work DIR] [--no-magick]
#                         [--no-memory-check] [--jobs N]
#
#   --cli PATH         the brisvane-cli to measure (default: build-rel/src/brisvane-cli, made
#                      with a Release build: cmake -B build-rel -DCMAKE_BUILD_TYPE=Release)
#   --runs N           runs of every job and tool; the table shows medians (default 3)
#   --files N          photos in the corpus (default 24)
#   --work DIR         where the corpus and the outputs go (default: a folder under /tmp)
#   --no-magick        leave ImageMagick out (it takes most of the time)
#   --no-memory-check  skip the 24 against 240 files memory check
#   --jobs N           brisvane-cli's workers (default 2; libvips x2 runs two processes)
#   --ssim PATH        the SSIM tool (default: bench-ssim beside the brisvane-cli build,
#                      made by the Release build with -DBRISVANE_BUILD_BENCH=ON)
#
# The corpus: the largest camera JPEGs (8 to 24 megapixels) of Debian's wallpaper packages,
# installed when missing, copied into the work folder (never into the source tree), and 12 PNGs
# made from the first of them. The four jobs:
#   reencode  JPEG to JPEG quality 90, no resize
#   png2jpg   the 12 PNGs to JPEG quality 90
#   resize    fit into 1600 x 1200 with Lanczos 3, JPEG quality 90
#   resizepng fit into 1600 x 1200, PNG deflate level 6 with the row filter "None" (our
#             default filter; the peers are given the same)
#
# Each job is run by every tool in turn, round after round, so that all of them see the same
# machine. Times are wall-clock seconds; peak memory is the largest resident set GNU time saw
# (for libvips x2, the two processes' peaks added up, since they run at the same time). The CPU
# column is user + system time of all processes: on a machine that other work keeps busy it
# moves far less than the wall time, which favours tools that run more threads.
# The SSIM lines compare the resize outputs with a full-resolution Lanczos 3 reference made by
# ImageMagick (-filter Lanczos -resize on the full image), worst file of the corpus: the PNG
# outputs show the resize alone (shrink-on-load included), the JPEG 90 outputs add the encoder's
# loss (libvips writes JPEG 90 without chroma subsampling, our default keeps 4:2:0; the luma
# line leaves that difference out). SSIM is the mean of the three colour channels with an
# 11-tap Gaussian window (bench-ssim).
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
cli="$here/build-rel/src/brisvane-cli"
runs=3
files=24
work=""
magick=1
memcheck=1
jobs=2
ssim=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cli) cli="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --files) files="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --no-magick) magick=0; shift ;;
    --no-memory-check) memcheck=0; shift ;;
    --jobs) jobs="$2"; shift 2 ;;
    --ssim) ssim="$2"; shift 2 ;;
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -x "$cli" ] || { echo "no brisvane-cli at $cli (build it, or give --cli)" >&2; exit 1; }
cli="$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")"
[ -n "$ssim" ] || ssim="$(dirname "$cli")/../bench/bench-ssim"
[ -x "$ssim" ] || { echo "no SSIM tool at $ssim (build the bench-ssim target, or give --ssim)" >&2; exit 1; }

# --- tools and photographs -------------------------------------------------------------------
photo_packages=(lomiri-wallpapers lomiri-wallpapers-16.04 lomiri-wallpapers-20.04 plasma-workspace-wallpapers
                mate-backgrounds ukui-wallpapers)
tool_packages=(imagemagick libvips-tools time)
need=()
for p in "${photo_packages[@]}" "${tool_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing ${need[*]}" >&2
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
im_convert=$(command -v convert-im6.q16 || command -v convert)
im_mogrify=$(command -v mogrify-im6.q16 || command -v mogrify)
im_compare=$(command -v compare-im6.q16 || command -v compare)
im_identify=$(command -v identify-im6.q16 || command -v identify)

if [ -z "$work" ]; then work="$(mktemp -d /tmp/brisvane-bench.XXXXXX)"; fi
mkdir -p "$work"
corpus="$work/corpus"
pngs="$work/pngs"
if [ ! -f "$corpus/.done" ]; then
  rm -rf "$corpus" "$pngs"
  mkdir -p "$corpus" "$pngs"
  # Every JPEG of the packages with its pixel count; identical files only once.
  declare -A seen=()
  list="$work/candidates.txt"
  : > "$list"
  while IFS= read -r f; do
    [ -f "$f" ] && [ ! -L "$f" ] || continue
    sum=$(md5sum < "$f" | cut -c1-32)
    [ -z "${seen[$sum]:-}" ] || continue
    seen[$sum]=1
    wh=$("$im_identify" -ping -format '%w %h' "$f[0]" 2>/dev/null) || continue
    read -r w h <<< "$wh"
    mp=$((w * h))
    [ "$mp" -ge 7900000 ] && [ "$mp" -le 24100000 ] && printf '%d\t%s\n' "$mp" "$f" >> "$list"
  done < <(dpkg -L "${photo_packages[@]}" 2>/dev/null | grep -iE '\.jpe?g$')
  # The largest ones first, then in name order, so that the corpus is the same on every machine.
  n=0
  while IFS=$'\t' read -r mp f; do
    n=$((n + 1))
    [ "$n" -le "$files" ] || break
    cp "$f" "$corpus/$(printf '%02d' "$n")_$(basename "$f")"
  done < <(sort -t$'\t' -k1,1nr -k2,2 "$list")
  i=0
  for f in "$corpus"/*.jpg; do
    i=$((i + 1))
    [ "$i" -le 12 ] || break
    "$im_convert" "$f" -quality 60 "$pngs/$(basename "${f%.*}").png"
  done
  touch "$corpus/.done"
fi
mapfile -t photos < <(find "$corpus" -maxdepth 1 -name '*.jpg' | sort)
mapfile -t pngfiles < <(find "$pngs" -maxdepth 1 -name '*.png' | sort)
total_mp=0
for f in "${photos[@]}"; do
  wh=$("$im_identify" -ping -format '%w %h' "$f" 2>/dev/null); read -r w h <<< "$wh"
  total_mp=$((total_mp + w * h))
done
echo "corpus: ${#photos[@]} photos, $((total_mp / 1000000)) MP, $(du -sm "$corpus" | cut -f1) MB; ${#pngfiles[@]} PNGs; $(nproc) cores"
echo "brisvane-cli: $cli --jobs $jobs; $(vips --version); $("$im_convert" -version | head -1 | cut -d' ' -f2-3)"

# --- the commands ----------------------------------------------------------------------------
half() {  # which half (0 or 1) of the given files
  local which="$1"; shift
  local all=("$@") n=$(( ($# + 1) / 2 ))
  if [ "$which" = 0 ]; then printf '%s\n' "${all[@]:0:$n}"; else printf '%s\n' "${all[@]:$n}"; fi
}

fit=(--set UseAdvancedOptions=True --set UseResize=True --set InPixel=True
     --set resizeWidth=1600 --set resizeHeight=1200 --set PreserveAspectRatio=True
     --set SwitchWH=False --set ResizeOnlyLargerThan=False --set ResizeFilter=7)
# Each sets cmd to the command line of one job.
ours_cmd() {  # job, output folder
  local job="$1" out="$2"
  cmd=("$cli" convert -o "$out" --flat --quiet --overwrite yes --no-keep-date --jobs "$jobs"
       --set JPEGQuality=90)
  case "$job" in
    reencode) cmd+=(-f jpg "$corpus") ;;
    png2jpg) cmd+=(-f jpg "$pngs") ;;
    resize) cmd+=(-f jpg "${fit[@]}" "$corpus") ;;
    resizepng) cmd+=(-f png --set PNGCompression=6 --set PNGFilter=0 "${fit[@]}" "$corpus") ;;
  esac
}
vips_cmd() {  # job, output folder, files...
  local job="$1" out="$2"; shift 2
  case "$job" in
    # '>' only shrinks, so an image smaller than the box is re-encoded at its own size.
    reencode|png2jpg) cmd=(vipsthumbnail -s '100000x100000>' -o "$out/%s.jpg[Q=90]") ;;
    resize) cmd=(vipsthumbnail -s 1600x1200 -o "$out/%s.jpg[Q=90]") ;;
    resizepng) cmd=(vipsthumbnail -s 1600x1200 -o "$out/%s.png[compression=6,filter=none]") ;;
  esac
  cmd+=("$@")
}
magick_cmd() {  # job, output folder, files...
  local job="$1" out="$2"; shift 2
  case "$job" in
    reencode|png2jpg) cmd=("$im_mogrify" -path "$out" -format jpg -quality 90) ;;
    resize) cmd=("$im_mogrify" -path "$out" -format jpg -quality 90 -filter Lanczos -resize 1600x1200) ;;
    # -quality 60: deflate level 6, row filter "None".
    resizepng) cmd=("$im_mogrify" -path "$out" -format png -quality 60 -filter Lanczos -resize 1600x1200) ;;
  esac
  cmd+=("$@")
}
inputs_of() {  # job
  case "$1" in png2jpg) printf '%s\n' "${pngfiles[@]}" ;; *) printf '%s\n' "${photos[@]}" ;; esac
}

# Runs one tool on one job into a fresh folder and appends "seconds kilobytes" to its results.
measure() {  # tool, job
  local tool="$1" job="$2"
  local out="$work/out/$tool-$job" t="$work/time" secs kb start end
  rm -rf "$out"; mkdir -p "$out"
  mapfile -t in < <(inputs_of "$job")
  case "$tool" in
    ours|vips1|magick)
      case "$tool" in
        ours) ours_cmd "$job" "$out" ;;
        vips1) vips_cmd "$job" "$out" "${in[@]}" ;;
        magick) magick_cmd "$job" "$out" "${in[@]}" ;;
      esac
      /usr/bin/time -f "%e %M %U %S" -o "$t" "${cmd[@]}" >/dev/null 2>"$work/err" ||
        { echo "$tool failed on $job:" >&2; tail -5 "$work/err" >&2; }
      read -r secs kb us ss < <(tail -1 "$t")
      cpu=$(echo "$us + $ss" | bc) ;;
    vips2)
      mapfile -t a < <(half 0 "${in[@]}")
      mapfile -t b < <(half 1 "${in[@]}")
      start=$(date +%s.%N)
      vips_cmd "$job" "$out" "${a[@]}"
      /usr/bin/time -f "%e %M %U %S" -o "$t.a" "${cmd[@]}" >/dev/null 2>&1 &
      vips_cmd "$job" "$out" "${b[@]}"
      /usr/bin/time -f "%e %M %U %S" -o "$t.b" "${cmd[@]}" >/dev/null 2>&1 &
      wait
      end=$(date +%s.%N)
      secs=$(echo "$end - $start" | bc)
      kb=$(( $(tail -1 "$t.a" | cut -d' ' -f2) + $(tail -1 "$t.b" | cut -d' ' -f2) ))
      cpu=$(tail -q -n 1 "$t.a" "$t.b" | awk '{ s += $3 + $4 } END { print s }') ;;
  esac
  echo "$secs $kb $cpu" >> "$work/results/$tool-$job"
}

median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

jobs_list=(reencode png2jpg resize resizepng)
tools=(ours vips2 vips1)
[ "$magick" = 1 ] && tools+=(magick)
rm -rf "$work/results"; mkdir -p "$work/results" "$work/out"
for ((r = 1; r <= runs; r++)); do
  echo "round $r of $runs" >&2
  for job in "${jobs_list[@]}"; do
    for tool in "${tools[@]}"; do measure "$tool" "$job"; done
  done
done

# --- quality and sizes of our resize ---------------------------------------------------------
ref="$work/reference"
mkdir -p "$ref"
declare -A worst=()
bad_sizes=0
round_even() {  # numerator denominator: the quotient rounded half to even
  awk -v n="$1" -v d="$2" 'BEGIN { q = int(n / d); r = n - q * d;
    if (2 * r > d || (2 * r == d && q % 2 == 1)) q++; print q }'
}
note_ssim() {  # key, [--luma], picture, reference: keeps the lowest SSIM per key
  local s key="$1"
  shift
  s=$("$ssim" "$@" 2>/dev/null) || return 0
  set -- "$key"
  worst[$1]=$(awk -v a="${worst[$1]:-1}" -v b="$s" 'BEGIN { print (b < a) ? b : a }')
}
for f in "${photos[@]}"; do
  b=$(basename "${f%.*}")
  [ -f "$ref/$b.png" ] || "$im_convert" "$f" -auto-orient -filter Lanczos -resize 1600x1200 "$ref/$b.png"
  wh=$("$im_identify" -format '%w %h' "$f"); read -r W H <<< "$wh"
  # The fit of the resize rules: the box is 1600 x 1200, aspect kept.
  if (( 1600 * H > 1200 * W )); then ew=$(round_even $((W * 1200)) "$H"); eh=1200
  else ew=1600; eh=$(round_even $((H * 1600)) "$W"); fi
  for o in "$work/out/ours-resize/$b.jpg" "$work/out/ours-resizepng/$b.png"; do
    got=$("$im_identify" -format '%w %h' "$o")
    if [ "$got" != "$ew $eh" ]; then
      echo "size of $o: $got, the resize rules say $ew $eh" >&2
      bad_sizes=$((bad_sizes + 1))
    fi
  done
  note_ssim ours-png "$work/out/ours-resizepng/$b.png" "$ref/$b.png"
  note_ssim ours-jpg "$work/out/ours-resize/$b.jpg" "$ref/$b.png"
  # libvips rounds some sizes otherwise; those files are left out of its figure.
  note_ssim vips-png "$work/out/vips2-resizepng/$b.png" "$ref/$b.png"
  note_ssim vips-jpg "$work/out/vips2-resize/$b.jpg" "$ref/$b.png"
  note_ssim ours-jpg-luma --luma "$work/out/ours-resize/$b.jpg" "$ref/$b.png"
  note_ssim vips-jpg-luma --luma "$work/out/vips2-resize/$b.jpg" "$ref/$b.png"
done

# --- the table -------------------------------------------------------------------------------
declare -A label=([ours]="brisvane-cli --jobs $jobs" [vips2]="libvips x2" [vips1]="libvips" [magick]="ImageMagick")
declare -A title=([reencode]="re-encode JPEG 90" [png2jpg]="12 PNGs to JPEG 90"
                  [resize]="fit 1600x1200 Lanczos 3, JPEG 90" [resizepng]="fit 1600x1200, PNG 6")
echo
printf '%-34s %-22s %9s %8s %9s %8s %9s\n' "job" "tool" "median s" "ratio" "peak MB" "CPU s" "CPU ratio"
for job in "${jobs_list[@]}"; do
  base=$(median < <(cut -d' ' -f1 "$work/results/vips2-$job"))
  cbase=$(median < <(cut -d' ' -f3 "$work/results/vips2-$job"))
  for tool in "${tools[@]}"; do
    m=$(median < <(cut -d' ' -f1 "$work/results/$tool-$job"))
    c=$(median < <(cut -d' ' -f3 "$work/results/$tool-$job"))
    kb=$(cut -d' ' -f2 "$work/results/$tool-$job" | sort -n | tail -1)
    printf '%-34s %-22s %9.2f %8.2f %9d %8.2f %9.2f\n' "${title[$job]}" "${label[$tool]}" "$m" \
      "$(echo "$m / $base" | bc -l)" "$((kb / 1024))" "$c" "$(echo "$c / $cbase" | bc -l)"
  done
done
echo
echo "resize SSIM against ImageMagick's full-resolution Lanczos 3, worst file:"
echo "  PNG outputs (the resize alone):      brisvane-cli ${worst[ours-png]:-?}  libvips ${worst[vips-png]:-?}"
echo "  JPEG 90 outputs (with encoder loss): brisvane-cli ${worst[ours-jpg]:-?}  libvips ${worst[vips-jpg]:-?}"
echo "  the same, luma only:                 brisvane-cli ${worst[ours-jpg-luma]:-?}  libvips ${worst[vips-jpg-luma]:-?}"
echo "output sizes different from the resize rules: $bad_sizes of $((2 * ${#photos[@]}))"

# --- memory does not grow with the number of files -------------------------------------------
if [ "$memcheck" = 1 ]; then
  many="$work/many"
  if [ ! -d "$many" ]; then
    for i in $(seq -w 1 10); do mkdir -p "$many/set$i"; cp -l "${photos[@]}" "$many/set$i/" 2>/dev/null || cp "${photos[@]}" "$many/set$i/"; done
  fi
  for set in "$many/set01" "$many"; do
    n=$(find "$set" -name '*.jpg' | wc -l)
    rm -rf "$work/out/many"; mkdir -p "$work/out/many"
    /usr/bin/time -f "%e %M" -o "$work/time" "$cli" convert -o "$work/out/many" --quiet --overwrite yes \
      --no-keep-date --jobs "$jobs" -f jpg --set JPEGQuality=90 "${fit[@]}" "$set" >/dev/null
    read -r secs kb < "$work/time"
    printf 'memory check, resize job: %4d files  %7.2f s  peak %d MB\n' "$n" "$secs" "$((kb / 1024))"
  done
fi
echo "work folder: $work"
