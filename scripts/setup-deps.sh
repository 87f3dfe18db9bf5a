#!/usr/bin/env bash
# Installs the Debian 12 packages the program and its tests need, only when something is missing.
set -euo pipefail
packages=(
  qt6-base-dev libqt6sql6-sqlite libsqlite3-dev libcurl4-openssl-dev libzip-dev libsodium-dev
  libxlsxwriter-dev libxml2-dev fonts-liberation2 cmake ninja-build g++ pkg-config ccache
  poppler-utils libxml2-utils sqlite3 python3 python3-pyftpdlib python3-aiosmtpd python3-openpyxl openssl zip unzip qt6-webengine-dev qt6-translations-l10n python3-openssl
  nlohmann-json3-dev
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Instalando pacotes: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
