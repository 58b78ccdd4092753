#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, only those that are missing: the build (with
# Graphviz, which lays out the editor's graph of formulas and reads the tool's DOT in a test), the
# toolkit's Russian texts, the checks of the installed desktop files (desktop-file-validate,
# appstreamcli, update-mime-database, groff) and the Debian package (dpkg-shlibdeps).
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev libgl-dev
  libgraphviz-dev graphviz
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libsimdjson-dev
  libzip-dev zlib1g-dev libexpat1-dev
  clang libclang-rt-14-dev
  fonts-dejavu-core
  qt6-translations-l10n
  desktop-file-utils appstream shared-mime-info groff-base dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
