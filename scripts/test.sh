#!/usr/bin/env bash
# Installs what is missing, then configures, builds and runs every test:
#   build/        the plain build, warnings as errors
#   build-noqt/   the platform-free parts alone, to prove they need no Qt
#   build-asan/   AddressSanitizer + UndefinedBehaviorSanitizer
#   build-tsan/   ThreadSanitizer, for the tests that exercise threads
#   build-fuzz/   the fuzz targets (clang, libFuzzer, ASan+UBSan), each run a
#                 fixed number of times
# and runs the benchmark once, short, on the plain build (scripts/bench.sh --short).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh bench

# ccache keeps compiled objects between runs, wherever the checkout lies: paths
# inside it are hashed relative to it. A first run on a machine fills the cache.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

build_and_test() {
  local dir=$1 labels=$2; shift 2
  echo "=== $dir"
  cmake -S . -B "$dir" -G Ninja -DPUMP_WERROR=ON "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir"
  local select=()
  [ -n "$labels" ] && select=(-L "$labels")
  ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" "${select[@]}"
}

build_and_test build "" -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The benchmark once, short: it proves it still works and fails on no figure.
echo "=== benchmark (short)"
scripts/bench.sh --short
build_and_test build-noqt "" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPUMP_WITH_QT=OFF
build_and_test build-asan "" -DCMAKE_BUILD_TYPE=Debug -DPUMP_SANITIZE=address
build_and_test build-tsan threads -DCMAKE_BUILD_TYPE=Debug -DPUMP_SANITIZE=thread
CC=clang CXX=clang++ build_and_test build-fuzz fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPUMP_FUZZ=ON -DPUMP_WITH_QT=OFF
