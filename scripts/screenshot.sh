#!/usr/bin/env bash
# Saves docs/port-dialog.png and docs/console.png: runs scripts/run-demo.sh on a
# virtual screen (Xvfb), takes a picture of the port dialog, confirms it with
# Enter and takes a picture of the console.
# Installs xdotool (key presses) and imagemagick (picture conversion) on top of
# what the demo needs. The virtual screen is :99, or
# :$SCREENSHOT_DISPLAY; arguments go to the simulator as in run-demo.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
docs=$root/docs
console_title='VORTELL DODE DEZEZIVO ZORU'

# Build first, so the waits below do not include the build.
scripts/install-deps.sh screenshot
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

# Saves the picture of a window. There is no window manager, so the window's own
# rectangle is what the screen shows of it.
picture() {
  local window=$1 file=$2 X Y WIDTH HEIGHT
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove 1279 1023
  mkdir -p "$docs"
  convert "xwd:$work/Xvfb_screen0" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$docs/$file"
  echo "screenshot: docs/$file"
}

# The port dialog comes first; Enter takes the simulator's device.
port_dialog=$(wait_for_window COMPORT)
picture "$port_dialog" port-dialog.png
xdotool windowfocus --sync "$port_dialog" key Return

console=$(wait_for_window "$console_title")
picture "$console" console.png

# EXIT (Alt+X) ends the console the operator's way; the demo then stops the simulator.
xdotool windowfocus --sync "$console" key alt+x
for _ in $(seq 50); do kill -0 "$demo" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$demo" 2>/dev/null; then
  kill "$(xdotool getwindowpid "$console")" 2>/dev/null || true
fi
wait "$demo" || true
demo=""
