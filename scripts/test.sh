#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The two builds are
# the presets of CMakePresets.json:
#   gcc       g++, warnings as errors: the libraries, the tool and the
#             script tests (the independent PDF oracles, the real-world
#             corpus, the end-to-end runs), which run the optimised code;
#   sanitize  clang with AddressSanitizer and UndefinedBehaviorSanitizer,
#             warnings as errors: the unit tests, and every input of
#             fuzz/corpus run once through its fuzz target.
# The unit tests run once, under the sanitizers: the g++ build leaves them
# out (SANDREL_UNIT_TESTS=OFF), which spares it two thirds of its compiling.
# Before the builds, every C++ file is checked against .clang-format, and the
# C++ files changed on this branch against .clang-tidy.
# The two builds run side by side, so that one compiles while the other's
# tests wait on qpdf, a virtual display or the disk; the sanitizer build's
# output is kept in build-asan/test-command.log and shown when both end.
# Exploring for new fuzz inputs is fuzz/run.sh's (see README.md).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --tests
# Parallel jobs of each build and test run (SANDREL_JOBS, default: every
# processor this process may use).
jobs=${SANDREL_JOBS:-$(nproc)}
# Each test program runs as this many CTest tests (a process each), not as a
# process per test case.
# Four at the least; as many as there are jobs on larger machines, so that
# the slowest cases (saves killed at every call, deep trees) spread out.
shards=$((jobs > 4 ? (jobs > 8 ? 8 : jobs) : 4))

echo "== format"
bash scripts/check-format.sh

mkdir -p build-asan
sanitize_log=build-asan/test-command.log
(
  set -euo pipefail
  echo "== clang build with address and undefined-behaviour sanitizers"
  cmake --preset sanitize -DSANDREL_TEST_SHARDS=$shards
  cmake --build --preset sanitize -j "$jobs"
  echo "== clang-tidy of the changed files"
  bash scripts/check-tidy.sh build-asan
  echo "== unit tests and fuzz inputs under the sanitizers"
  ctest --preset sanitize -j "$jobs"
) >"$sanitize_log" 2>&1 &
sanitize_pid=$!
trap 'kill "$sanitize_pid" 2>/dev/null || true' INT TERM

gcc_status=0
{
  echo "== g++ build"
  cmake --preset gcc -DSANDREL_UNIT_TESTS=OFF &&
    cmake --build --preset gcc -j "$jobs" &&
    ctest --preset gcc -j "$jobs"
} || gcc_status=$?

sanitize_status=0
wait "$sanitize_pid" || sanitize_status=$?
cat "$sanitize_log"

((gcc_status == 0)) || echo "FAILED: the g++ build or its tests (status $gcc_status)" >&2
((sanitize_status == 0)) || echo "FAILED: the sanitizer build, clang-tidy or its tests (status $sanitize_status)" >&2
((gcc_status == 0 && sanitize_status == 0))
