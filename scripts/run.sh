#!/usr/bin/env bash
# Installs what is missing, builds the tool (only the program, not the
# tests) and starts its window with the given PDF paths. The window needs a
# display (X11, or Wayland with XWayland).
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"

bash "$source_dir/scripts/install-deps.sh"
# The "release" preset of CMakePresets.json: build-release/, without tests.
(cd "$source_dir" && cmake --preset release && cmake --build --preset release -j "$(nproc)")

if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  echo "Built build-release/app/sandrel, but there is no display to show its window on." >&2
  echo "Run it from a desktop session (or under xvfb-run)." >&2
  exit 1
fi
exec "$source_dir/build-release/app/sandrel" "$@"
