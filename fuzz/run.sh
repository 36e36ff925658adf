#!/usr/bin/env bash
# Runs every fuzz target of a build for a while, from its seed corpus.
#   bash fuzz/run.sh <seconds> <build-dir>
# Exits non-zero on any finding; crash inputs are kept in a temporary folder
# (printed), never in the repository.
set -euo pipefail
seconds=${1:?seconds}
build_dir=${2:?build dir}
source_dir="$(cd "$(dirname "$0")/.." && pwd)"

shopt -s nullglob
targets=("$build_dir"/fuzz/fuzz_*)
if ((${#targets[@]} == 0)); then
  echo "no fuzz targets in $build_dir/fuzz (configure with clang and -DSANDREL_FUZZ=ON)" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/sandrel-fuzz.XXXXXX")
# The files a target saves go to memory where it can: every save is synced
# to the disk, which costs nothing there and most of the run time on a disk.
scratch=$work
if [[ -d /dev/shm && -w /dev/shm ]]; then
  scratch=$(mktemp -d /dev/shm/sandrel-fuzz.XXXXXX)
  trap 'rm -rf "$scratch"' EXIT
fi
status=0
for target in "${targets[@]}"; do
  [[ -x "$target" && -f "$target" ]] || continue
  name=$(basename "$target")
  seeds="$source_dir/fuzz/corpus/${name#fuzz_}"
  mkdir -p "$work/$name/corpus" "$work/$name/artifacts"
  echo "== $name for ${seconds}s (findings go to $work/$name/artifacts)"
  mkdir -p "$scratch/$name/tmp"
  if ! TMPDIR="$scratch/$name/tmp" "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$work/$name/artifacts/" \
      "$work/$name/corpus" "$seeds" >"$work/$name/log" 2>&1; then
    tail -n 60 "$work/$name/log"
    echo "FINDING in $name: see $work/$name/artifacts" >&2
    status=1
  else
    grep -E "^stat::number_of_executed_units|^Done" "$work/$name/log" || true
  fi
done
if ((status == 0)); then rm -rf "$work"; fi
exit $status
