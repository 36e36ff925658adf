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
  # "Open with" in file managers: update-desktop-database at install
  desktop-file-utils
)
# Qt's SVG image and icon plugins, which draw the window's icon: Debian 12
# ships them with the library, later releases as a package of their own.
if apt-cache show qt6-svg-plugins >/dev/null 2>&1; then
  packages+=(qt6-svg-plugins)
else
  packages+=(libqt6svg6)
fi
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(
    # the unit tests
    libgtest-dev libgmock-dev
    # the test builds' linker
    lld
    # clang-tidy of the changed files
    clang-tidy
    # independent PDF oracles and fixture makers (python3-cryptography signs
    # fixtures that pdfsig, of poppler-utils below, verifies)
    qpdf python3-pikepdf ghostscript python3-cryptography
    # the format check
    clang-format
    # more PDF producers for the real-world corpus test
    python3-reportlab python3-cairo mupdf-tools poppler-utils img2pdf python3-pypdf libpodofo-utils groff
    # the real window under a virtual display
    xvfb xauth xdotool x11-apps x11-utils imagemagick
    # a window manager that frames windows, for the placement test
    openbox
    # the window manager's ping, sent by a tool of the end-to-end tests
    libx11-dev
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
