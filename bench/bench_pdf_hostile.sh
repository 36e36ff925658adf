#!/usr/bin/env bash
# Times the edit of PDFs that are valid but hostile to work or memory that
# grows faster than the file (a key written 100 000 times, 100 000 update
# sections as tables and as streams, a cross-reference stream decoding to 50
# million rows, a catalog inside a gigabyte of stored object stream) and
# prints each one's time and peak memory; each should take well under a
# second but the fourth (whose 300 MB of rows must be encoded again) and use
# memory about the size of the data it decodes.
#   bash bench/bench_pdf_hostile.sh [build-dir] [count]
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir=${1:-$source_dir/build}
count=${2:-100000}
driver="$build_dir/tests/pdf_view_settings"
[[ -x "$driver" ]] || { echo "build the driver first: $driver" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/sandrel-hostile.XXXXXX")
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$source_dir/bench/make_hostile_pdfs.py" "$work" "$count"
for name in repeated_keys many_sections many_stream_sections claimed_rows; do
  /usr/bin/time -f "$name: %e s, peak %M KB" "$driver" "$work/$name.pdf" "$work/$name-edited.pdf" 1 2 2
  qpdf --check "$work/$name-edited.pdf" >/dev/null || echo "$name: qpdf finds faults in the edited file"
done
# Refused, in no more time or memory than the small files take.
for name in stored_object_stream; do
  if /usr/bin/time -f "$name: %e s, peak %M KB" "$driver" "$work/$name.pdf" "$work/$name-edited.pdf" 1 2 2; then
    echo "$name: edited, not refused"
  fi
done
