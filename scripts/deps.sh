#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the programs need.
# Idempotent: when everything is present it changes nothing and says so in one line.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-base-dev-tools libqt6printsupport6 libqt6svg6 qt6-svg-dev qt6-qpa-plugins
  qt6-pdf-dev libqt6pdf6 libqt6pdfwidgets6 qt6-translations-l10n
  libgl1-mesa-dev
  firebird3.0-server firebird3.0-server-core firebird3.0-utils firebird-dev libfbclient2
  libpugixml-dev libxlsxwriter-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  xvfb xauth fonts-dejavu-core poppler-utils
  dbus at-spi2-core python3-pyatspi openbox xdotool python3-pil
  clang libclang-rt-14-dev
  clang-format-14 clang-tidy-14
  bc time
  unzip
  lintian appstream desktop-file-utils man-db
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "deps: all ${#PACKAGES[@]} packages already installed, nothing to do."
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  # An ordinary user needs the packages installed once by an administrator; nothing else.
  if ! command -v sudo >/dev/null; then
    echo "deps: ${#missing[@]} Debian packages are missing and this user is not root (and sudo is not installed)." >&2
    echo "deps: ask an administrator to install them, as root:" >&2
    echo "    apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    echo "deps: or run scripts/deps.sh as root; nothing was installed." >&2
    exit 1
  fi
  SUDO="sudo"
  echo "deps: installing as root with sudo (it may ask for your password)"
fi
echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "deps: done."
