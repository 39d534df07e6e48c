#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, test and run.
# Idempotent: apt-get runs only when a package is missing.
#   scripts/install-deps.sh             what building, testing and the demo need
#   scripts/install-deps.sh screenshot  also what scripts/screenshot.sh needs
#   scripts/install-deps.sh bench       also what scripts/bench.sh needs
set -euo pipefail

# libqt6opengl6-dev: Qt Charts' CMake package needs Qt OpenGL's, and
# qt6-charts-dev does not pull it in. clang and libfuzzer-14-dev build the
# fuzz targets.
packages=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libgl-dev libssl-dev
  nlohmann-json3-dev libsimdjson-dev clang libfuzzer-14-dev
  librsvg2-bin
  libgtest-dev libgmock-dev
  xvfb xauth fonts-dejavu-core
  socat python3
  openbox libxcb1-dev libxcb-xtest0-dev
  dpkg-dev file desktop-file-utils appstream libgdk-pixbuf2.0-bin librsvg2-common lintian
)
[ "${1:-}" = screenshot ] && packages+=(xdotool imagemagick)
# The benchmark presses keys (XTEST) and watches repaints (DAMAGE) itself.
[ "${1:-}" = bench ] && packages+=(libxcb-damage0-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
