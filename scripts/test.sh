#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#   1. g++ build, warnings as errors, every CTest test (unit, script, end-to-end);
#   2. clang build with AddressSanitizer and UndefinedBehaviorSanitizer, the
#      unit tests again;
#   3. the fuzz targets for a short while (FUZZ_SECONDS, default 30 each),
#      each continuing from the corpus it grew in earlier runs (user cache).
# Before the builds, every C++ file is checked against .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --tests
jobs=$(nproc)

echo "== format"
bash scripts/check-format.sh

echo "== g++ build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANDREL_WERROR=ON
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs" --timeout 900)

echo "== clang build with address and undefined-behaviour sanitizers"
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DSANDREL_SANITIZE=ON -DSANDREL_FUZZ=ON -DSANDREL_WERROR=ON
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
(cd build-asan && ctest --output-on-failure -j "$jobs" --timeout 900 -LE script)

if [[ -x fuzz/run.sh || -f fuzz/run.sh ]]; then
  echo "== fuzzing"
  bash fuzz/run.sh "${FUZZ_SECONDS:-30}" build-asan
fi
