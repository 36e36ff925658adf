#!/usr/bin/env bash
# Times the whole edit of a large PDF (load, apply, save through a temporary
# file, synced to the disk) against copying the same file through user space
# (cat) into the same folder and syncing the copy, so that both end equally
# durable; prints the median of several alternated runs and their ratio.
#   bash bench/bench_pdf_edit.sh [build-dir] [megabytes] [objects] [runs]
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir=${1:-$source_dir/build}
megabytes=${2:-500}
objects=${3:-120000}
runs=${4:-5}
driver="$build_dir/tests/pdf_view_settings"
[[ -x "$driver" ]] || { echo "build the driver first: $driver" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/sandrel-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "writing a ${megabytes} MB PDF with ${objects} objects in $work"
/usr/bin/python3 "$source_dir/bench/make_large_pdf.py" "$work/large.pdf" "$megabytes" "$objects"
ls -l "$work/large.pdf"

seconds() { local start end; start=$(date +%s.%N); "$@"; end=$(date +%s.%N); awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'; }
edit() { "$driver" "$work/large.pdf" "$work/edited.pdf" 1 2 2; }
copy() { cat "$work/large.pdf" >"$work/copy.pdf" && sync "$work/copy.pdf"; }

# Every timed run starts alike: a warm page cache for the input, no output
# files, nothing left to write back (a run right after another's written
# output was flushed is often slowed down by the kernel's write throttling),
# and the two take turns at going first.
cat "$work/large.pdf" >/dev/null
# A file changed within the last seconds is read once more when it is loaded
# (its time stamps could miss a change within their grain): the timed runs
# edit a file as users have them, older than that.
sleep 4
settle() { rm -f "$work/edited.pdf" "$work/edited.bak" "$work/copy.pdf"; sync; }
edit_times=()
copy_times=()
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then
    settle; edit_times+=("$(seconds edit)")
    settle; copy_times+=("$(seconds copy)")
  else
    settle; copy_times+=("$(seconds copy)")
    settle; edit_times+=("$(seconds edit)")
  fi
done
settle
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
edit_median=$(median "${edit_times[@]}")
copy_median=$(median "${copy_times[@]}")
echo "edit runs: ${edit_times[*]}"
echo "cat runs:  ${copy_times[*]}"
echo "median edit ${edit_median}s, median cat ${copy_median}s"
echo "ratio edit/cat: $(awk -v e="$edit_median" -v c="$copy_median" 'BEGIN { printf "%.2f", e / c }')"
