#!/usr/bin/env bash
# Runs the fuzz targets of a build for a while each:
#   bash fuzz/run.sh <seconds> <build-dir> [target...]
# Targets are named as their corpus folders (json_io, pdf_editor); without
# names every fuzz_* program of the build runs. A target with a dictionary
# of tokens (fuzz/<target>.dict) is given it.
#
# Each target starts from what it learned before: its grown corpus is kept
# between runs in ${XDG_CACHE_HOME:-~/.cache}/sandrel-fuzz/<target>, outside
# the repository, and fuzz/corpus/<target> is read as seeds, never written.
# What the cache holds is taken only as input: anything in it that is not a
# readable plain file, and files longer than the longest input, are dropped;
# a cache that has grown beyond reason is thrown away; one that holds many
# inputs is minimised after a clean run. Without a usable cache folder (or
# while another run holds it) a target runs from a temporary corpus.
#
# Exits non-zero on any finding (an input from the cache that now fails is
# one too); finding inputs are kept in a temporary folder (printed), never in
# the repository or the cache: a cached input that failed is taken out of the
# cache, so that it fails one run, not every later one.
set -euo pipefail
seconds=${1:?seconds}
build_dir=${2:?build dir}
shift 2
wanted=("$@")
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
# The user's cache folder (an XDG_CACHE_HOME that is not absolute is ignored,
# as the XDG rules say); none without a home either.
cache_root=""
if [[ "${XDG_CACHE_HOME:-}" == /* ]]; then
  cache_root="$XDG_CACHE_HOME/sandrel-fuzz"
elif [[ "${HOME:-}" == /* ]]; then
  cache_root="$HOME/.cache/sandrel-fuzz"
fi

max_len=65536
minimise_above=4000         # files in a cache that a clean run minimises
discard_above_files=50000   # a cache beyond either bound is started afresh
discard_above_kib=262144

shopt -s nullglob
targets=()
if ((${#wanted[@]} == 0)); then
  targets=("$build_dir"/fuzz/fuzz_*)
else
  for name in "${wanted[@]}"; do targets+=("$build_dir/fuzz/fuzz_${name#fuzz_}"); done
fi
if ((${#targets[@]} == 0)); then
  echo "no fuzz targets in $build_dir/fuzz (configure with clang and -DSANDREL_FUZZ=ON)" >&2
  exit 1
fi

# Keeps only plain files no longer than the longest input directly in the
# cache folder; starts it afresh when it holds far too much.
clean_cache() {
  local dir=$1
  find "$dir" -mindepth 1 \( -not -type f -o -not -readable -o -size +"${max_len}"c \) -prune -exec rm -rf {} + 2>/dev/null || return 1
  local files kib
  files=$(find "$dir" -mindepth 1 -maxdepth 1 -type f | wc -l)
  kib=$(du -sk "$dir" | cut -f1)
  if ((files > discard_above_files || kib > discard_above_kib)); then
    echo "   cache $dir holds $files files ($kib KiB): started afresh"
    rm -rf "$dir" && mkdir -p "$dir"
  fi
}

# The smallest set of the cache's inputs that covers what the whole set
# covers, put in place of the cache; the cache stays as it was on failure.
minimise_cache() {
  local target=$1 dir=$2 tmp=$3 log=$3/merge.log
  local files
  files=$(find "$dir" -mindepth 1 -maxdepth 1 -type f | wc -l)
  ((files > minimise_above)) || return 0
  rm -rf "$dir.merged" && mkdir -p "$dir.merged"
  if TMPDIR="$tmp" "$target" -merge=1 -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
      -artifact_prefix="$tmp/" "$dir.merged" "$dir" >"$log" 2>&1; then
    rm -rf "$dir.old" && mv "$dir" "$dir.old" && mv "$dir.merged" "$dir" && rm -rf "$dir.old"
    echo "   cache minimised from $files to $(find "$dir" -mindepth 1 -maxdepth 1 -type f | wc -l) inputs"
  else
    rm -rf "$dir.merged"
    tail -n 20 "$log"
    echo "   cache not minimised"
  fi
}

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
  if [[ ! -x "$target" || ! -f "$target" ]]; then
    echo "no fuzz target $target" >&2
    status=1
    continue
  fi
  name=$(basename "$target")
  name=${name#fuzz_}
  seeds="$source_dir/fuzz/corpus/$name"
  mkdir -p "$work/$name/artifacts" "$scratch/$name/tmp"

  # The cache folder, locked for this run; a temporary one without it.
  corpus="$work/$name/corpus"
  cached=""
  if [[ -n "$cache_root" ]] && mkdir -p "$cache_root" 2>/dev/null && touch "$cache_root/$name.lock" 2>/dev/null; then
    exec {lock}>>"$cache_root/$name.lock"
    if flock -n "$lock"; then
      if mkdir -p "$cache_root/$name" 2>/dev/null && clean_cache "$cache_root/$name"; then
        corpus="$cache_root/$name"
        cached=yes
      fi
    else
      echo "   cache of $name is in use by another run: using a temporary corpus"
    fi
  fi
  mkdir -p "$corpus"
  inputs=$(find "$corpus" -mindepth 1 -maxdepth 1 -type f | wc -l)
  echo "== $name for ${seconds}s from $corpus ($inputs inputs) and $seeds (findings go to $work/$name/artifacts)"

  # A target's dictionary of tokens, when it has one (fuzz/<target>.dict).
  dictionary=()
  if [[ -f "$source_dir/fuzz/$name.dict" ]]; then dictionary=(-dict="$source_dir/fuzz/$name.dict"); fi

  # New inputs go into the first folder only; the seeds are read.
  if ! TMPDIR="$scratch/$name/tmp" "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -malloc_limit_mb=512 -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$work/$name/artifacts/" \
      "${dictionary[@]}" "$corpus" "$seeds" >"$work/$name/log" 2>&1; then
    tail -n 60 "$work/$name/log"
    echo "FINDING in $name: see $work/$name/artifacts" >&2
    status=1
    for artifact in "$work/$name/artifacts"/*; do
      hash=${artifact##*-}  # libFuzzer names inputs by their SHA-1, in the corpus and as findings
      if [[ -n "$cached" && -f "$corpus/$hash" ]]; then
        rm -f "$corpus/$hash"
        echo "   the cached input $hash is taken out of the cache (kept as $artifact)" >&2
      fi
    done
  else
    grep -E "^stat::number_of_executed_units|^stat::new_units_added|^Done" "$work/$name/log" || true
    if [[ -n "$cached" ]]; then
      minimise_cache "$target" "$corpus" "$scratch/$name/tmp" || echo "   cache not minimised"
    fi
  fi
  if [[ -n "${lock:-}" ]]; then
    exec {lock}>&-
    unset lock
  fi
done
if ((status == 0)); then rm -rf "$work"; else rmdir "$work" 2>/dev/null || true; fi
exit $status
