#!/usr/bin/env bash
# Installs every Debian package manudesk needs to build, run and test.
set -euo pipefail

SUDO=""
if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-odbc
  qt6-charts-dev libqt6opengl6-dev libgl-dev
  tdsodbc unixodbc unixodbc-dev
  libsodium-dev libcurl4-openssl-dev libxlsxwriter-dev libminizip-dev libfreexl-dev
  libsqlite3-dev zlib1g-dev
  python3 python3-pyftpdlib python3-openpyxl python3-xlwt poppler-utils
  fonts-wqy-microhei qt6-translations-l10n
  xvfb xauth
  clang-format mold
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
