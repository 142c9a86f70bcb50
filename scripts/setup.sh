#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, then configures and builds.
# Quiet when everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libqt6svg6 libgl-dev
  libjpeg62-turbo-dev libturbojpeg0-dev libpng-dev zlib1g-dev libtiff-dev libgif-dev
  libopenjp2-7-dev libexiv2-dev libwmf-dev
  libheif-dev libwebp-dev libjxl-dev libraw-dev
  # The formats' own tools: the tests encode pictures with them and compare with their decoders.
  libheif-examples libavif-bin webp libjxl-tools libraw-bin
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-urw-base35 fonts-dejavu-core fonts-liberation
  xvfb xauth
  # Real camera files for the text-variable tests (Exif of several makers, corrupt blocks).
  fotoxx-common golang-github-rwcarlsen-goexif-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# --packages-only: install and stop (a separate build directory is configured by the caller).
if [ "${1:-}" = "--packages-only" ]; then exit 0; fi

BUILD_TYPE="${1:-RelWithDebInfo}"
cmake -S "$(dirname "$0")/.." -B "$(dirname "$0")/../build" -G Ninja \
  -DCMAKE_BUILD_TYPE="$BUILD_TYPE" >/dev/null
cmake --build "$(dirname "$0")/../build" -j2
