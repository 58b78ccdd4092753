#!/usr/bin/env bash
# Builds the Debian package of the editor and yart-rules in build-deb/:
#   build-deb/yart-editor_<version>_amd64.deb
# Install it with `sudo apt install ./build-deb/yart-editor_<version>_amd64.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DYART_BUILD_TESTS=OFF
cmake --build build-deb
(cd build-deb && cpack -G DEB)
ls -1 build-deb/*.deb
