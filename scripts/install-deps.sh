#!/usr/bin/env bash
# Installs the Debian packages the build, the tool and the tests need,
# only those that are not installed yet.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  # libraries
  qt6-base-dev qt6-qpa-plugins nlohmann-json3-dev zlib1g-dev
  # Qt's own translations, so that its dialogs speak the user's language
  qt6-translations-l10n
  # a Japanese font, so that no caption shows as boxes
  fonts-noto-cjk
)
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(
    # the unit tests
    libgtest-dev libgmock-dev
    # clang-tidy of the changed files
    clang-tidy
    # independent PDF oracles and fixture makers
    qpdf python3-pikepdf ghostscript
    # the format check
    clang-format
    # more PDF producers for the real-world corpus test
    python3-reportlab python3-cairo mupdf-tools poppler-utils img2pdf python3-pypdf libpodofo-utils groff
    # the real window under a virtual display
    xvfb xauth xdotool x11-apps x11-utils imagemagick
    # a window manager that frames windows, for the placement test
    openbox
    # the check of the installed desktop entry
    desktop-file-utils
    # locale data, for starting the tool as a Japanese user would
    locales
    # peak memory in the benchmarks
    time
  )
fi

sudo_cmd=()
[[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests start the tool under a Japanese locale (ja_JP.UTF-8).
if [[ "${1:-}" == "--tests" ]] && ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
  echo "generating the locale ja_JP.UTF-8"
  "${sudo_cmd[@]}" localedef -i ja_JP -c -f UTF-8 -A /usr/share/locale/locale.alias ja_JP.UTF-8
fi
