#!/usr/bin/env bash
# A real drag under a virtual X display: a small drag source of the tests
# drags two files onto a window registered as a drop target (orvik::TDrop over
# the Qt bridge), and the drop callback must receive exactly their paths: one
# in UTF-8 with blanks and signs, one whose name is Latin-1 (not UTF-8), with
# the file whose name shows the same lying beside it.
# xvfb-run -a picks a free display from a random start, so that parallel runs
# do not race for the same number.
set -euo pipefail

build="${SANDREL_BUILD_DIR:?SANDREL_BUILD_DIR must name the build folder}"
drag_source="$build/tests/drop_tools/drag_source"
drop_window="$build/tests/drop_tools/drop_window"

# Runs inside the virtual display: $1 the output file, then the files to drag.
drag_inside_display() {
  local output="$1"
  shift
  export QT_QPA_PLATFORM=xcb
  "$drop_window" "$output" & window_pid=$!
  "$drag_source" "$@" & source_pid=$!
  # Both programs end before the display does.
  trap 'kill "$window_pid" "$source_pid" 2>/dev/null || true; wait "$window_pid" "$source_pid" 2>/dev/null || true' EXIT

  local target source
  target=$(timeout 30 xdotool search --sync --onlyvisible --name '^Sandrel drop window$' | head -n 1)
  source=$(timeout 30 xdotool search --sync --onlyvisible --name '^Sandrel drag source$' | head -n 1)
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$(xdotool getwindowgeometry --shell "$source")"
  local from_x=$((X + WIDTH / 2)) from_y=$((Y + HEIGHT / 2))
  eval "$(xdotool getwindowgeometry --shell "$target")"
  local to_x=$((X + WIDTH / 2)) to_y=$((Y + HEIGHT / 2))

  # A drag that the display loses is tried again; one that lands ends it.
  for attempt in 1 2 3; do
    timeout 10 xdotool mousemove "$from_x" "$from_y"
    sleep 0.3
    timeout 10 xdotool mousedown 1
    for step in $(seq 1 20); do
      timeout 10 xdotool mousemove $((from_x + (to_x - from_x) * step / 20)) $((from_y + (to_y - from_y) * step / 20))
      sleep 0.05
    done
    timeout 10 xdotool mousemove $((to_x + 3)) $((to_y + 3))
    sleep 0.5
    timeout 10 xdotool mouseup 1
    for _ in $(seq 1 50); do
      [[ -s "$output" ]] && return 0
      sleep 0.1
    done
    echo "attempt $attempt: nothing dropped yet" >&2
  done
  return 1
}

if [[ "${1:-}" == "--inside-display" ]]; then
  shift
  drag_inside_display "$@"
  exit
fi

for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh --tests" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/フォルダー with blank"
file="$work/フォルダー with blank/ドロップ 100% #1.pdf"
latin1="$work/フォルダー with blank/caf"$'\xe9'".pdf"
printf '%%PDF-1.4\n' >"$file"
printf '%%PDF-1.4\n' >"$latin1"
printf '%%PDF-1.4\n' >"$work/フォルダー with blank/caf"$'\xef\xbf\xbd'".pdf"
output="$work/dropped.txt"

timeout 120 xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 800x400x24" bash "$0" --inside-display "$output" "$file" "$latin1"

expected="$(printf '%s\n' "$file" "$latin1")"
actual="$(cat "$output")"
if [[ "$actual" != "$expected" ]]; then
  echo "dropped paths differ: expected [$expected], got [$actual]" >&2
  exit 1
fi
echo "dropped: $actual"
