#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DYART_BUILD_TESTS=OFF
cmake --build build
exec build/bin/yart-editor "$@"
