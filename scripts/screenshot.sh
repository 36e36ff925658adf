#!/usr/bin/env bash
# Takes a picture of the tool's window under a virtual display:
#   scripts/screenshot.sh [build dir] [output png]   (defaults: build, docs/window.png)
# Needs xvfb, xdotool and imagemagick (scripts/install-deps.sh --tests).
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${1:-$source_dir/build}"
output="${2:-$source_dir/docs/window.png}"

if [[ -z "${SANDREL_IN_XVFB:-}" ]]; then
  SANDREL_IN_XVFB=1 exec xvfb-run -a -n $((100 + RANDOM % 800)) -s "-screen 0 640x400x24" bash "$0" "$build_dir" "$output"
fi

home="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export SANDREL_REGISTRY_FILE="$home/registry.reg" QT_QPA_PLATFORM=xcb
"$build_dir/app/sandrel" &
pid=$!

window=""
for _ in $(seq 100); do
  window="$(xdotool search --onlyvisible --name '^Sandrel$' 2>/dev/null | head -n1 || true)"
  [[ -n "$window" ]] && break
  sleep 0.1
done
[[ -n "$window" ]] || { echo "the window did not appear" >&2; exit 1; }
sleep 1
mkdir -p "$(dirname "$output")"
import -window "$window" "$output"
echo "wrote $output"
