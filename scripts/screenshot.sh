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
Xvfb "$screen" -screen 0 1280x1024x24 -nolisten tcp -fbdir "$work" &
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

# Prints the id of the visible window with this whole title, once it is there.
wait_for_window() {
  for _ in $(seq 300); do
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 | grep . && return 0
    kill -0 "$demo" 2>/dev/null || { echo "screenshot: the demo ended before \"$1\" came up" >&2; return 1; }
    sleep 0.1
  done
  echo "screenshot: \"$1\" did not come up" >&2
  return 1
}

# The port dialog comes first; Enter takes the simulator's device.
port_dialog=$(wait_for_window COMPORT)
sleep 0.5
xdotool windowfocus --sync "$port_dialog" key Return

console=$(wait_for_window "$console_title")
sleep 1.5
# No window manager: the window's own rectangle is what the screen shows of it.
eval "$(xdotool getwindowgeometry --shell "$console")"
xdotool mousemove 0 0
mkdir -p "$(dirname "$out")"
convert "xwd:$work/Xvfb_screen0" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
echo "screenshot: $out"

console_pid=$(xdotool getwindowpid "$console")
kill "$console_pid"
wait "$demo" || true
demo=""
