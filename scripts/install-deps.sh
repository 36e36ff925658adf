#!/usr/bin/env bash
# Installs the Debian packages the build, the tool and the tests need,
# only those that are not installed yet.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  # libraries
  qt6-base-dev qt6-qpa-plugins nlohmann-json3-dev libgtest-dev libgmock-dev zlib1g-dev
  # a Japanese font, so that no caption shows as boxes
  fonts-noto-cjk
)
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(
    # independent PDF oracles and fixture makers
    qpdf python3-pikepdf ghostscript
    # the format check
    clang-format
    # more PDF producers for the real-world corpus test
    python3-reportlab python3-cairo mupdf-tools poppler-utils img2pdf python3-pypdf libpodofo-utils groff
    # the real window under a virtual display
    xvfb xauth xdotool x11-apps imagemagick
  )
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
