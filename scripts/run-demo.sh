#!/usr/bin/env bash
# Runs the console against the simulated pump, in one command:
#   scripts/run-demo.sh [simulator options, e.g. --speed 10]
# Installs what is missing, builds every program into build/bin/ (pump-run too,
# to try beside the console), starts the simulator and the console. The console
# keeps its settings and its run history in .demo/ of this checkout, with the
# simulator's device as the remembered port, so the port dialog opens with it
# chosen and the user's own settings and history stay untouched.
# The simulator is stopped when the console ends.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-demo: no desktop found (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "The demo opens a window, so run it from a desktop session." >&2
  echo "Without one, scripts/screenshot.sh runs it on a virtual screen and saves docs/console.png." >&2
  exit 1
fi

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target pump_programs

demo=$root/.demo
mkdir -p "$demo"
simulatorOutput=$demo/simulator.out
: >"$simulatorOutput"

build/bin/pump-simulator "$@" >"$simulatorOutput" &
simulator=$!
trap 'kill "$simulator" 2>/dev/null || true; wait "$simulator" 2>/dev/null || true' EXIT

# The simulator's first line is the device the console is to open.
for _ in $(seq 100); do
  [ "$(wc -l <"$simulatorOutput")" -ge 1 ] && break
  kill -0 "$simulator" 2>/dev/null || { echo "run-demo: the simulator ended early" >&2; exit 1; }
  sleep 0.1
done
device=$(head -n 1 "$simulatorOutput")
[ -n "$device" ] || { echo "run-demo: the simulator named no device" >&2; exit 1; }
echo "run-demo: simulated pump on $device"

export XDG_CONFIG_HOME=$demo/config
mkdir -p "$XDG_CONFIG_HOME/Dode Dezezivo Zoru"
printf '%s\n' "$device" >"$XDG_CONFIG_HOME/Dode Dezezivo Zoru/Settings.txt"
# Runs against the simulator never enter the user's own run history.
export XDG_DATA_HOME=$demo/data

build/bin/pump-console
