#!/usr/bin/env bash
# Saves docs/console.png: runs scripts/run-demo.sh on a virtual screen (Xvfb),
# confirms the port dialog with Enter and takes a picture of the console.
# Needs xdotool (key presses) and imagemagick (picture conversion) on top of
# what scripts/install-deps.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/docs/console.png
console_title='VORTELL DODE DEZEZIVO ZORU'

for tool in Xvfb xdotool convert; do
  command -v "$tool" >/dev/null || { echo "screenshot: $tool is missing" >&2; exit 1; }
done

# Build first, so the waits below do not include the build.
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target pump-console pump-simulator

work=$(mktemp -d)
screen=:${SCREENSHOT_DISPLAY:-99}
Xvfb "$screen" -screen 0 1024x768x24 -br -nolisten tcp -fbdir "$work" &
xvfb=$!
demo=""
cleanup() {
  [ -n "$demo" ] && { kill "$demo" 2>/dev/null || true; wait "$demo" 2>/dev/null || true; }
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$screen
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

scripts/run-demo.sh "$@" &
demo=$!

# The port dialog comes first; Enter takes the simulator's device.
port_dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '^COMPORT$' | head -n 1)
sleep 0.5
xdotool windowfocus --sync "$port_dialog" key Return

console=$(timeout 30 xdotool search --sync --onlyvisible --name "^$console_title\$" | head -n 1)
sleep 1.5
mkdir -p "$(dirname "$out")"
# The root is black and there is no window manager: trimming leaves the console.
convert "xwd:$work/Xvfb_screen0" -trim +repage "$out"
echo "screenshot: $out"

console_pid=$(xdotool getwindowpid "$console")
kill "$console_pid"
wait "$demo" || true
demo=""
