#!/usr/bin/env bash
# Measures the console as the operator meets it and prints one table:
#   scripts/bench.sh            5 repetitions, a 5-minute countdown check
#   scripts/bench.sh --full     the same with the 30-minute countdown check
#   scripts/bench.sh --short    1 short repetition: proves the benchmark works (CI)
# Installs what is missing, builds plain (build/), starts a virtual screen (Xvfb)
# and runs build/bin/pump-bench there: the real pump-console against
# pump-simulator --pace. tools/bench/README.md says what each figure is and how it is
# taken. Exits 0 whatever the figures; nonzero only when the benchmark broke.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != --inside ]; then
  scripts/install-deps.sh bench
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target pump-console pump-simulator pump-bench pump-bench-countdown pump-history pump-bench-history pump-bench-history-window pump-bench-dose
  # A /tmp and a network namespace of its own: the console's single-instance
  # marker (in /tmp) and the X display's sockets then belong to the benchmark
  # alone, so a console running elsewhere on this machine neither stops the
  # benchmark's console from starting nor is disturbed by it.
  # A checkout under /tmp would vanish under the private /tmp: it is bound
  # aside first and back at its own path (two benchmarks of checkouts in
  # /tmp would otherwise share the X sockets and the marker).
  private_tmp='mount -t tmpfs tmpfs /tmp && '
  case "$PWD/" in
    /tmp/*) private_tmp='mount --bind "$PWD" /mnt && mount -t tmpfs tmpfs /tmp && mkdir -p "$PWD" && mount --bind /mnt "$PWD" && cd "$PWD" && ' ;;
  esac
  # Root keeps its own privileges there (a user namespace would drop them):
  # the simulated pump is then woken before the machine's other work.
  as_root=(--map-root-user)
  [ "$(id -u)" -eq 0 ] && as_root=()
  if unshare --mount --net "${as_root[@]}" true 2>/dev/null; then
    exec unshare --mount --net "${as_root[@]}" --propagation private \
      sh -c "${private_tmp}"'exec "$0" --inside "$@"' "$0" "$@"
  fi
  echo "bench: no private namespace here; a pump-console running elsewhere would stop the benchmark's" >&2
else
  shift
fi

work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

# A screen of its own, on the first free display number (Xvfb picks it).
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "bench: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")
# The caller's runtime folder may lie in the /tmp left outside: the programs
# get one of the benchmark's.
mkdir -m 0700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime

build/bin/pump-bench "$@"
echo
# The run history at 100,000 jobs (10,000 for --short): list, verify, and a
# line's cost to a job's thread.
if [ "${1:-}" = --short ]; then build/bin/pump-bench-history --jobs 10000; else build/bin/pump-bench-history; fi
echo
# The Run history window on 100,000 jobs (10,000 for --short): start to the
# first painted table, peak memory, one appended line to the table. Offscreen:
# what it measures is the window's own thread, and the screen the console's
# benchmark drove has been seen to leave a new client's connection unread.
if [ "${1:-}" = --short ]; then jobs=(--jobs 10000); else jobs=(); fi
QT_QPA_PLATFORM=offscreen build/bin/pump-bench-history-window "${jobs[@]}"
echo
# The recorded volume against the simulator's own step count, over
# pseudo-terminals: completed runs, far limits, STOPs at random moments and the
# lower bounds (--short: fewer and shorter runs).
if [ "${1:-}" = --short ]; then build/bin/pump-bench-dose --short; else build/bin/pump-bench-dose; fi
