#!/usr/bin/env bash
# Installs what is missing, builds the tool and starts it with the given PDF
# paths (a display is needed for the window).
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"

bash "$source_dir/scripts/install-deps.sh"
cmake -S "$source_dir" -B "$source_dir/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$source_dir/build-release" -j "$(nproc)"

if [[ -x "$source_dir/build-release/app/sandrel" ]]; then
  exec "$source_dir/build-release/app/sandrel" "$@"
else
  echo "Built. The window is not there yet: nothing to start."
fi
